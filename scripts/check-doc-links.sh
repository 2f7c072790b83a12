#!/usr/bin/env bash
# Every link and picture of README.md and docs/*.md leads to a file of the
# tree, and a link to a heading (#anchor) to a heading that is there, by the
# anchors a Markdown viewer makes; and README stays a short front door.
#
#   check-doc-links.sh <source dir>
set -euo pipefail
cd "$1"
readme_lines=$(wc -l < README.md)
if [ "$readme_lines" -gt 150 ]; then
  echo "FAILED: README.md has $readme_lines lines, more than 150: move reference text to docs/"
  exit 1
fi
perl -CSD -Mutf8 -e '
  use strict;
  use File::Basename qw(dirname);
  my %anchors;
  # The anchors of a page: its headings, lower case, spaces as hyphens, other
  # punctuation dropped, a repeated one numbered.
  sub anchors {
    my ($path) = @_;
    return $anchors{$path} if $anchors{$path};
    open(my $in, "<", $path) or return {};
    my (%seen, %set, $fenced);
    while (my $line = <$in>) {
      $fenced = !$fenced if $line =~ /^\s*```/;
      next if $fenced || $line !~ /^#{1,6}\s+(.*?)\s*#*\s*$/;
      my $slug = lc $1;
      $slug =~ s/[^\w\- ]//g;
      $slug =~ s/ /-/g;
      my $n = $seen{$slug}++;
      $set{$n ? "$slug-$n" : $slug} = 1;
    }
    return $anchors{$path} = \%set;
  }
  my $failures = 0;
  for my $page (@ARGV) {
    open(my $in, "<", $page) or die "$page: $!";
    my ($text, $fenced) = ("", 0);
    while (my $line = <$in>) {
      if ($line =~ /^\s*```/) { $fenced = !$fenced; next; }
      next if $fenced;
      $text .= $line;
    }
    $text =~ s/`[^`]*`//g;
    my @targets = ($text =~ /\]\(([^)\s]+)(?:\s+"[^"]*")?\)/g, $text =~ /<img\s[^>]*src="([^"]+)"/g);
    for my $target (@targets) {
      next if $target =~ /^(https?|mailto):/;
      my ($path, $anchor) = split /#/, $target, 2;
      my $file = $path eq "" ? $page : dirname($page) . "/" . $path;
      if (!-e $file) {
        print "FAILED: $page: $target: no file $file\n";
        $failures++;
      } elsif (defined $anchor && !anchors($file)->{$anchor}) {
        print "FAILED: $page: $target: no heading #$anchor in $file\n";
        $failures++;
      }
    }
  }
  exit($failures ? 1 : 0);
' README.md docs/*.md
echo "documentation links: every link and picture resolves; README.md has $readme_lines lines"
