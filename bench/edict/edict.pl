#! /usr/bin/perl
#
# Turns an EDICT file (EUC-JP lines "KANJI [KANA] /gloss/gloss/" or
# "KANA /gloss/") into FreePWING's work files: one entry a line, its
# heading "KANA【KANJI】" (or KANA alone), its glosses as the text, and the
# kana and the kanji as search words. The first line (EDICT's own header)
# is left out, and so are the lines with characters of JIS X 0212, which
# FreePWING cannot write.
#
use FreePWING::FPWUtils::FPWParser;

my $source = shift(@ARGV) || die "$0: no source file\n";
open(SOURCE, '<', $source) || die "$0: cannot open $source: $!\n";

my ($text, $heading, $word2);
initialize_fpwparser('text' => \$text, 'heading' => \$heading, 'word2' => \$word2);

sub check {
    my ($ok, $object) = @_;
    die "$0: " . $object->error_message() . "\n" if (!$ok);
}

my $first = 1;
while (my $line = <SOURCE>) {
    chomp($line);
    if ($first) { $first = 0; next; }
    next if ($line =~ /\x8f/);
    next if ($line !~ m|^(\S+)\s+(?:\[([^\]]+)\]\s+)?/(.*)/$|);
    my ($kanji, $kana, $glosses) = ($1, $2, $3);
    my $head = defined($kana) ? "$kana\xa1\xda$kanji\xa1\xdb" : $kanji;
    check($text->new_entry(), $text);
    check($heading->new_entry(), $heading);
    check($heading->add_text($head), $heading);
    check($text->add_keyword_start(), $text);
    check($text->add_text($head), $text);
    check($text->add_keyword_end(), $text);
    check($text->add_newline(), $text);
    foreach my $gloss (split(m|/|, $glosses)) {
        next if ($gloss eq '');
        check($text->add_text($gloss), $text);
        check($text->add_newline(), $text);
    }
    my $heading_position = $heading->entry_position();
    my $text_position = $text->entry_position();
    foreach my $word (defined($kana) ? ($kana, $kanji) : ($kanji)) {
        check($word2->add_entry($word, $heading_position, $text_position), $word2);
    }
}
close(SOURCE);
finalize_fpwparser('text' => \$text, 'heading' => \$heading, 'word2' => \$word2);
