#! /usr/bin/perl
#
# Turns the small dictionary source named on the command line into
# FreePWING's work files. The source (EUC-JP) is a sequence of sections:
#
#   @entry TAG          an entry: lines "head: TEXT" (its heading),
#                       "words: W1 W2 ..." (prefix and suffix search
#                       words), "keywords: K1 K2 ..." (conditional search
#                       words), then "--" and the lines of its text
#   @menu               the lines of the menu
#   @copyright          the lines of the rights notice
#
# Text lines may hold <em>..</em>, <sub>..</sub>, <sup>..</sup>,
# <nowrap>..</nowrap>, <it>..</it>, <bold>..</bold> (the italic and the
# bold font), <ref TAG>..</ref>, <gf NAME> and <gh NAME> (full-
# and half-width gaiji), <indent N> and <context> (a new context of the
# menu); <bmp NAME>..</bmp>, <jpeg NAME>..</jpeg> (a colour graphic) and
# <sound NAME>..</sound> around a caption, NAME being a tag of the book's
# CGRAPHS or SOUNDS list. Lines starting with "#" are comments.
#
use FreePWING::FPWUtils::FPWParser;

my $source = shift(@ARGV) || die "$0: no source file\n";
open(SOURCE, '<', $source) || die "$0: cannot open $source: $!\n";
my @lines = <SOURCE>;
close(SOURCE);
chomp(@lines);
@lines = grep { !/^#/ } @lines;

my $has_menu = grep { /^\@menu/ } @lines;
my $has_copyright = grep { /^\@copyright/ } @lines;
my $has_keywords = grep { /^keywords:/ } @lines;

my ($text, $heading, $word2, $keyword, $menu, $copyright);
my %parts = ('text' => \$text, 'heading' => \$heading, 'word2' => \$word2);
$parts{'keyword'} = \$keyword if ($has_keywords);
$parts{'menu'} = \$menu if ($has_menu);
$parts{'copyright'} = \$copyright if ($has_copyright);
initialize_fpwparser(%parts);

sub check {
    my ($ok, $object) = @_;
    die "$0: " . $object->error_message() . "\n" if (!$ok);
}

my %starts = ('em' => 'add_emphasis_start', 'sub' => 'add_subscript_start',
              'sup' => 'add_superscript_start', 'nowrap' => 'add_nowrap_start');
my %ends = ('em' => 'add_emphasis_end', 'sub' => 'add_subscript_end',
            'sup' => 'add_superscript_end', 'nowrap' => 'add_nowrap_end');
my %media_starts = ('bmp' => 'add_color_graphic_start', 'jpeg' => 'add_jpeg_graphic_start',
                    'sound' => 'add_sound_start');
my %media_ends = ('bmp' => 'add_color_graphic_end', 'jpeg' => 'add_jpeg_graphic_end',
                  'sound' => 'add_sound_end');

# Writes one line of marked-up text (no line feed) to a text object.
sub add_marked_up {
    my ($object, $line) = @_;
    my @references;
    while ($line ne '') {
        if ($line =~ s/^<(em|sub|sup|nowrap)>//) {
            my $method = $starts{$1};
            check($object->$method(), $object);
        } elsif ($line =~ s/^<\/(em|sub|sup|nowrap)>//) {
            my $method = $ends{$1};
            check($object->$method(), $object);
        } elsif ($line =~ s/^<(it|bold)>//) {
            check($object->add_font_start($1 eq 'it' ? 'italic' : 'bold'), $object);
        } elsif ($line =~ s/^<\/(it|bold)>//) {
            check($object->add_font_end(), $object);
        } elsif ($line =~ s/^<ref ([A-Za-z0-9_-]+)>//) {
            push(@references, $1);
            check($object->add_reference_start(), $object);
        } elsif ($line =~ s/^<\/ref>//) {
            check($object->add_reference_end(pop(@references)), $object);
        } elsif ($line =~ s/^<(bmp|jpeg|sound) ([A-Za-z0-9_-]+)>//) {
            my $method = $media_starts{$1};
            check($object->$method($2), $object);
        } elsif ($line =~ s/^<\/(bmp|jpeg|sound)>//) {
            my $method = $media_ends{$1};
            check($object->$method(), $object);
        } elsif ($line =~ s/^<gf ([^>]+)>//) {
            check($object->add_full_user_character($1), $object);
        } elsif ($line =~ s/^<gh ([^>]+)>//) {
            check($object->add_half_user_character($1), $object);
        } elsif ($line =~ s/^<indent (\d+)>//) {
            check($object->add_indent_level($1), $object);
        } elsif ($line =~ s/^([^<]+)//) {
            check($object->add_text($1), $object);
        } else {
            die "$0: bad mark-up: $line\n";
        }
    }
}

# The lines of a menu or of the rights notice.
sub add_section {
    my ($object, @section) = @_;
    foreach my $line (@section) {
        if ($line =~ /^<context>$/) {
            check($object->new_context(), $object);
            next;
        }
        if ($line =~ s/^<tag ([A-Za-z0-9_-]+)>//) {
            check($object->new_entry(), $object);
            check($object->add_entry_tag($1), $object);
        }
        add_marked_up($object, $line);
        check($object->add_newline(), $object);
    }
}

my $i = 0;
while ($i < @lines) {
    my $line = $lines[$i++];
    next if ($line eq '');
    if ($line =~ /^\@(menu|copyright)$/) {
        my $which = $1;
        my @section;
        while ($i < @lines && $lines[$i] !~ /^\@/) {
            push(@section, $lines[$i++]);
        }
        pop(@section) while (@section && $section[-1] eq '');
        add_section($which eq 'menu' ? $menu : $copyright, @section);
        next;
    }
    die "$0: expected \@entry, \@menu or \@copyright: $line\n"
        if ($line !~ /^\@entry ([A-Za-z0-9_-]+)$/);
    my $tag = $1;
    my ($head, @words, @keywords);
    while ($i < @lines && $lines[$i] ne '--') {
        my $field = $lines[$i++];
        if ($field =~ /^head: (.*)$/) {
            $head = $1;
        } elsif ($field =~ /^words: (.*)$/) {
            @words = split(' ', $1);
        } elsif ($field =~ /^keywords: (.*)$/) {
            @keywords = split(' ', $1);
        } else {
            die "$0: unknown field in entry $tag: $field\n";
        }
    }
    $i++;
    die "$0: entry $tag has no heading\n" if (!defined($head));

    check($text->new_entry(), $text);
    check($heading->new_entry(), $heading);
    check($text->add_entry_tag($tag), $text);
    add_marked_up($heading, $head);
    check($text->add_keyword_start(), $text);
    add_marked_up($text, $head);
    check($text->add_keyword_end(), $text);
    check($text->add_newline(), $text);
    my @body;
    while ($i < @lines && $lines[$i] !~ /^\@/) {
        push(@body, $lines[$i++]);
    }
    pop(@body) while (@body && $body[-1] eq '');
    foreach my $body (@body) {
        add_marked_up($text, $body);
        check($text->add_newline(), $text);
    }

    my $heading_position = $heading->entry_position();
    my $text_position = $text->entry_position();
    foreach my $word (@words) {
        check($word2->add_entry($word, $heading_position, $text_position), $word2);
    }
    foreach my $word (@keywords) {
        check($keyword->add_entry($word, $heading_position, $text_position), $keyword);
    }
}

finalize_fpwparser(%parts);
