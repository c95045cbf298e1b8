#!/usr/bin/awk -f
# Turns the man pages' markdown sources into roff, for the small part of markdown they use:
# "# name(N)" as the title, "## SECTION" headings, paragraphs, blocks indented by four
# blanks, definition lists ("`term`" then ":   text") and inline `code` and *emphasis*.
#   awk -v date=YYYY-MM-DD -v version=1.2 -f md2man.awk page.N.md > page.N

function escape(s) {
    gsub(/\\/, "\\e", s)
    gsub(/-/, "\\-", s)
    return s
}

# Inline markup: `code` in bold, *text* in italics.
function inline(s,    out, i, c, code, emph) {
    s = escape(s)
    out = ""
    code = 0
    emph = 0
    for (i = 1; i <= length(s); i++) {
        c = substr(s, i, 1)
        if (c == "`") {
            out = out (code ? "\\fR" : "\\fB")
            code = !code
        } else if (c == "*" && !code) {
            out = out (emph ? "\\fR" : "\\fI")
            emph = !emph
        } else {
            out = out c
        }
    }
    if (code || emph) out = out "\\fR"
    return out
}

# A text line must not start with "." or "'", which roff would read as a request.
function textline(s) {
    if (s ~ /^[.']/) s = "\\&" s
    print s
}

# A line of running text; a blank line before it starts a new paragraph.
function paragraph(s) {
    if (pending && started) print ".PP"
    pending = 0
    indef = 0
    started = 1
    textline(inline(s))
}

function endblock() {
    if (inblock) print ".fi\n.RE"
    inblock = 0
}

# A line of a block indented by four blanks, shown as it is.
function blockline(s) {
    if (!inblock) { print ".RS 4\n.nf"; inblock = 1 }
    textline(escape(substr(s, 5)))
}

function heading(s) {
    printf ".SH %s\n", toupper(substr(s, 4))
    started = 0
}

BEGIN { inblock = 0; indef = 0; started = 0 }

/^# / {
    title = $2
    name = title
    sub(/\(.*/, "", name)
    section = title
    sub(/.*\(/, "", section)
    sub(/\).*/, "", section)
    printf ".TH %s %s \"%s\" \"%s\" \"KW3 Report\"\n", toupper(name), section, date, version
    next
}

/^## / {
    endblock()
    indef = 0
    heading($0)
    next
}

/^    / && !indef {
    blockline($0)
    next
}

/^:   / {
    endblock()
    indef = 1
    textline(inline(substr($0, 5)))
    next
}

/^    / && indef {
    textline(inline(substr($0, 5)))
    next
}

/^$/ {
    endblock()
    pending = 1
    next
}

{
    endblock()
    # A term of a definition list is a line followed by one starting with ":   ".
    line = $0
    if ((getline following) > 0) {
        if (following ~ /^:   /) {
            print ".TP"
            textline(inline(line))
            indef = 1
            textline(inline(substr(following, 5)))
            pending = 0
            next
        }
        paragraph(line)
        # The line read ahead is handled as if it came next.
        $0 = following
        if ($0 ~ /^$/) { pending = 1; next }
        if ($0 ~ /^## /) { heading($0); next }
        if ($0 ~ /^    /) { blockline($0); next }
        textline(inline($0))
        next
    }
    paragraph(line)
}

END { endblock() }
