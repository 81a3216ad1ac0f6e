# Writes the page that dist/ ships: src/shell/web/index.html with the window's title filled in
# and the developers' comments (HTML comments, and // lines in the script) taken out, since they
# are for readers of the source, not for visitors.
# Usage: cmake -DINPUT=index.html -DOUTPUT=dist/index.html -DTITLE=... -P web-page.cmake
file(READ "${INPUT}" page)
string(REGEX REPLACE "<!--([^-]|-[^-])*-->\n?" "" page "${page}")
string(REGEX REPLACE "\n[ \t]*// [^\n]*" "" page "${page}")
string(REPLACE "@SPINNING_TRIANGLE_WINDOW_TITLE@" "${TITLE}" page "${page}")
file(WRITE "${OUTPUT}" "${page}")
