# Writes the Debian changelog of the package from CHANGELOG.md, so that the two cannot disagree:
# one entry for each released version (## [X] - YYYY-MM-DD), newest first, and, while the
# project's version has no entry of its own yet, the [Unreleased] entry as that version,
# UNRELEASED and dated `unreleased_date`. Each item (a "- " line and the lines that go on with
# it) becomes one "  * " item of at most 80 columns, its Markdown (code spans, links) as plain
# text. A converter of its own because no Debian tool turns Keep a Changelog's Markdown into
# this form; awk, since configure needs nothing more.
# Usage: awk -v version=X -v unreleased_date=YYYY-MM-DD -v maintainer="NAME <MAIL>" -f this CHANGELOG.md
function flush_item(    words, n, i, line) {
    if (item == "") return
    gsub(/`/, "", item)
    # A link [text](address) as its text alone.
    while (match(item, /\[[^]]*\]\([^)]*\)/)) {
        link = substr(item, RSTART, RLENGTH)
        item = substr(item, 1, RSTART - 1) substr(link, 2, index(link, "](") - 2) \
            substr(item, RSTART + RLENGTH)
    }
    n = split(item, words, " ")
    line = "  *"
    for (i = 1; i <= n; i++) {
        if (length(line) + 1 + length(words[i]) > 80 && line != "  *" && line != "   ") {
            print line
            line = "   "
        }
        line = line " " words[i]
    }
    print line
    item = ""
}
function end_entry() {
    flush_item()
    if (entry_open) {
        print ""
        print " -- " maintainer "  " rfc2822(entry_date)
        entry_open = 0
    }
}
# The date YYYY-MM-DD at midnight UTC as RFC 2822 has it, its weekday by Sakamoto's method.
function rfc2822(date,    y, m, d, t, w) {
    y = substr(date, 1, 4) + 0; m = substr(date, 6, 2) + 0; d = substr(date, 9, 2) + 0
    split("0 3 2 5 0 3 5 1 4 6 2 4", t, " ")
    if (m < 3) y--
    w = (y + int(y / 4) - int(y / 100) + int(y / 400) + t[m] + d) % 7
    if (m < 3) y++
    return sprintf("%s, %02d %s %d 00:00:00 +0000", substr("SunMonTueWedThuFriSat", w * 3 + 1, 3),
        d, substr("JanFebMarAprMayJunJulAugSepOctNovDec", m * 3 - 2, 3), y)
}
function begin_entry(v, distribution, date) {
    end_entry()
    if (entries++) print ""
    print "spinning-triangle (" v ") " distribution "; urgency=medium"
    print ""
    entry_open = 1
    entry_date = date
}
# First the whole file: whether the version has an entry of its own.
FNR == NR {
    if (index($0, "## [" version "] - ") == 1) released = 1
    next
}
/^## \[Unreleased\]/ {
    if (released) { end_entry(); skipping = 1 } else { skipping = 0; begin_entry(version, "UNRELEASED", unreleased_date) }
    next
}
/^## \[[0-9][^]]*\] - [0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]/ {
    skipping = 0
    v = substr($0, 5, index($0, "]") - 5)
    begin_entry(v, "unstable", substr($0, index($0, "] - ") + 4, 10))
    next
}
!entry_open || skipping { next }
/^- / { flush_item(); item = substr($0, 3); next }
/^[ \t]+[^ \t]/ && item != "" { item = item " " $0; next }
{ flush_item() }
END { end_entry() }
