#!/usr/bin/perl
# Writes the YOMIDO sample book through FreePWING: the entries, the prefix
# and suffix search words with their headings, the menu and the rights
# notice. fpwmake runs it with -workdir and the three source files:
#
#   sample.pl -workdir DIR entries.txt menu.txt copyright.txt
#
# The sources are UTF-8; FreePWING takes EUC-JP, so every text is converted
# on its way in. A character that JIS X 0208 lacks stops the build with the
# file and line where it stands (the book defines such characters itself, as
# gaiji: &name;).
use strict;
use warnings;
use Encode ();
use FreePWING::FPWUtils::FPWParser;
use FreePWING::Word;
use FreePWING::EndWord;

binmode(STDOUT, ':encoding(UTF-8)');
binmode(STDERR, ':encoding(UTF-8)');

my ($text, $heading, $menu, $copyright);
initialize_fpwparser('text' => \$text, 'heading' => \$heading,
                     'menu' => \$menu, 'copyright' => \$copyright);
my $prefix_words = FreePWING::Word->new();
my $suffix_words = FreePWING::EndWord->new();
for ([$prefix_words, $word_file_name], [$suffix_words, $endword_file_name]) {
    $_->[0]->open($_->[1]) or die "$0: " . $_->[0]->error_message() . "\n";
}

die "usage: $0 -workdir DIR entries.txt menu.txt copyright.txt\n"
    if @ARGV != 3;
my ($entries_file, $menu_file, $copyright_file) = @ARGV;

# The brackets of a written form (U+3010, U+3011). The script stays ASCII, which
# is EUC-JP as well as UTF-8, so that it reads the same in either.
my ($open_bracket, $close_bracket) = ("\x{3010}", "\x{3011}");

my $where = '';    # "file:line: " of the source line being written

sub fail { die "$0: $where@_\n" }

# Calls a FreePWING method and stops with its message if it fails.
sub call {
    my ($object, $method, @args) = @_;
    $object->$method(@args) or fail($object->error_message());
}

# UTF-8 text to the EUC-JP bytes FreePWING wants; JIS X 0208 only.
sub euc {
    my ($s) = @_;
    my $bytes = eval { Encode::encode('euc-jp', $s, Encode::FB_CROAK) };
    fail("not in JIS X 0208: $s") if !defined $bytes || $bytes =~ /\x8F/;
    return $bytes;
}

# Reads a source file: a list of [where, line] without comments and blank
# lines.
sub read_source {
    my ($file) = @_;
    open(my $in, '<:raw', $file) or die "$0: $file: $!\n";
    my @lines;
    while (my $raw = <$in>) {
        my $line = eval { Encode::decode('UTF-8', $raw, Encode::FB_CROAK) };
        die "$0: $file:$.: not UTF-8\n" if !defined $line;
        $line =~ s/\r?\n\z//;
        next if $line =~ /^#/;
        next if $line =~ /^\s*$/;
        push(@lines, ["$file:$.: ", $line]);
    }
    close($in);
    return @lines;
}

# The entries: reading, written form, lines of explanation, section.
my (@entries, @sections);
for (read_source($entries_file)) {
    ($where, my $line) = @$_;
    if ($line =~ /^==\s*(.+?)\s*$/) {
        push(@sections, { name => $1, first => scalar(@entries) });
    } elsif ($line =~ /^\s+(.+?)\s*$/) {
        fail('a continuation line before any entry') if !@entries;
        push(@{$entries[-1]{lines}}, [$where, $1]);
    } elsif ($line =~ /^(\S+?)(?:$open_bracket(.+?)$close_bracket)?\s+(.+?)\s*$/) {
        fail('an entry before any section') if !@sections;
        push(@entries, { reading => $1, written => $2,
                         lines => [[$where, $3]], tag => 'e' . @entries });
    } else {
        fail("not an entry: $line");
    }
}
$where = "$entries_file: ";
for my $i (0 .. $#sections) {
    my $next = $i < $#sections ? $sections[$i + 1]{first} : @entries;
    fail("section $sections[$i]{name} is empty") if $sections[$i]{first} >= $next;
}

sub heading_of {
    my ($e) = @_;
    return $e->{reading}
        . (defined $e->{written} ? "$open_bracket$e->{written}$close_bracket" : '');
}

# Where a reference goes: "#page" of the menu, or the one entry whose
# heading, written form or reading is the target.
my %menu_pages;
sub target_tag {
    my ($target) = @_;
    if ($target =~ /^#(.+)$/) {
        fail("no menu page $1") if !$menu_pages{$1};
        return "menu-$1";
    }
    my @hits = grep { heading_of($_) eq $target } @entries;
    @hits = grep { ($_->{written} // '') eq $target } @entries if !@hits;
    @hits = grep { $_->{reading} eq $target } @entries if !@hits;
    fail("no entry for the reference {$target}") if !@hits;
    fail("the reference {$target} fits " . join(' ', map { heading_of($_) } @hits)
         . '; name one of them') if @hits > 1;
    return $hits[0]{tag};
}

# Writes a line of source text: plain text, {references} and &gaiji;.
sub add_rich {
    my ($out, $s) = @_;
    while ($s ne '') {
        if ($s =~ s/^\{([^{}|]+)(?:\|([^{}]+))?\}//) {
            my ($shown, $target) = ($1, $2 // $1);
            call($out, 'add_reference_start');
            add_rich($out, $shown);
            call($out, 'add_reference_end', target_tag($target));
        } elsif ($s =~ s/^&([A-Za-z0-9_-]+);//) {
            call($out, 'add_full_user_character', $1);
        } elsif ($s =~ s/^([^{&]+)//) {
            call($out, 'add_text', euc($1));
        } else {
            fail("a lone { or & in: $s");
        }
    }
}

# The menu pages, read first so that the entries can point at them.
my @menu_pages;
for (read_source($menu_file)) {
    ($where, my $line) = @$_;
    if ($line =~ /^\[([A-Za-z0-9_-]+)\]\s*$/) {
        fail("menu page $1 twice") if $menu_pages{$1}++;
        push(@menu_pages, { name => $1, lines => [] });
    } else {
        fail('menu text before the first [page]') if !@menu_pages;
        push(@{$menu_pages[-1]{lines}}, [$where, $line]);
    }
}

# The main text: each entry is its heading as the search key, then the
# explanation one step in. FreePWING starts every entry at the left edge,
# which is where a reader sees the next item begin.
for my $e (@entries) {
    $where = $e->{lines}[0][0];
    call($text, 'new_entry');
    $e->{position} = $text->entry_position();
    call($text, 'add_entry_tag', $e->{tag});
    call($text, 'add_keyword_start');
    add_rich($text, heading_of($e));
    call($text, 'add_keyword_end');
    call($text, 'add_newline');
    call($text, 'add_indent_level', 2);
    for (@{$e->{lines}}) {
        ($where, my $line) = @$_;
        add_rich($text, $line);
        call($text, 'add_newline');
    }
}

# A search word as the index holds it: JIS X 0208 codes, without the marks
# that FreePWING drops from words (the codes 2121, 2126, 213E, 2147, 215D:
# the ideographic space, the middle dot, hyphens and the apostrophe), and
# katakana as hiragana, the order in which their headings are stored.
# A character of the book's own (&name;) is its code.
sub index_key {
    my @codes;
    for my $piece (grep { $_ ne '' } split(/(&[A-Za-z0-9_-]+;)/, $_[0])) {
        if ($piece =~ /^&(.+);$/) {
            push(@codes, pack('n', gaiji_code($1)));
            next;
        }
        (my $jis = euc($piece)) =~ tr/\xA1-\xFE/\x21-\x7E/;
        push(@codes, grep { !/^\x21[\x21\x26\x3E\x47\x5D]$/ } unpack('(a2)*', $jis));
    }
    s/^\x25/\x24/ for @codes;
    return @codes;
}

# The code that FreePWING gives a character of fullchar.txt.
sub gaiji_code {
    my ($name) = @_;
    my $code = $text->{'full_user_characters'}->character($name);
    fail("no character &$name; in fullchar.txt") if !defined $code;
    return $code;
}

# Adds a search word. FreePWING's add_entry takes JIS X 0208 text alone; a
# word that holds a character of the book's own goes into the word file as
# add_entry writes its lines, with the key as the index holds it.
sub add_word {
    my ($words, $key, $word, $heading_position, $text_position) = @_;
    if ($word !~ /&/) {
        call($words, 'add_entry', euc($word), $heading_position, $heading_file_name,
             $text_position, $text_file_name);
        return;
    }
    $words->{'handle'}->printf("%s\t%08x\t%s\t%08x\t%s\n", $key, $heading_position,
                               $heading_file_name, $text_position, $text_file_name)
        or fail("cannot write the word file: $!");
    $words->{'entry_count'}++;
}

# The search words with their headings. A reader that ends a search at an
# entry shows the headings that follow that entry's heading as the list of
# items nearby, so each index gets headings of its own, one for every word,
# stored in the order of the index: after a search the list goes on with
# the next words of the index. Equal words keep the order of the text.
for my $index ([$prefix_words, sub { join('', @_) }],
               [$suffix_words, sub { join('', reverse @_) }]) {
    my ($words, $order) = @$index;
    my @keys;
    for my $e (@entries) {
        for my $word (grep { defined } $e->{reading}, $e->{written}) {
            push(@keys, [$order->(index_key($word)), $word, $e]);
        }
    }
    for (sort { $a->[0] cmp $b->[0] || $a->[2]{position} <=> $b->[2]{position} } @keys) {
        my ($key, $word, $e) = @$_;
        $where = $e->{lines}[0][0];
        call($heading, 'new_entry');
        add_rich($heading, heading_of($e));
        add_word($words, $key, $word, $heading->entry_position(), $e->{position});
    }
}

# The menu: one context a page, its title at the left edge and its lines
# indented, so that a page shows whole up to its end.
for my $page (@menu_pages) {
    call($menu, 'new_context');
    call($menu, 'add_entry_tag', "menu-$page->{name}");
    my $first = 1;
    for (@{$page->{lines}}) {
        ($where, my $line) = @$_;
        $line =~ s/^(\s*)//;
        my $blanks = length($1);
        my @lines = ($line);
        @lines = map { "{$_->{name}|" . heading_of($entries[$_->{first}]) . '}' } @sections
            if $line =~ /^\@sections\s*$/;
        for my $l (@lines) {
            if ($first) {
                fail('a menu page begins with its title at the left edge') if $blanks;
            } else {
                call($menu, 'add_indent_level', 2 + int($blanks / 2));
            }
            $first = 0;
            add_rich($menu, $l);
            call($menu, 'add_newline');
        }
    }
}

# The rights notice: plain lines.
for (read_source($copyright_file)) {
    ($where, my $line) = @$_;
    add_rich($copyright, $line);
    call($copyright, 'add_newline');
}

$where = '';
$_->close() for $prefix_words, $suffix_words;
finalize_fpwparser('text' => \$text, 'heading' => \$heading,
                   'menu' => \$menu, 'copyright' => \$copyright);
printf("%d entries in %d sections\n", scalar(@entries), scalar(@sections));
