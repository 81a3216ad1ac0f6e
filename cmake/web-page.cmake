# Writes one of the page's files as dist/ ships it: the window's title filled in, and the
# developers' comments taken out, since they are for readers of the source, not for visitors.
# The page's script is minified by CLOSURE_COMPILER where one is given. The file is replaced only
# when it changes, so a reader of dist/ never sees it half written.
# Usage: cmake -DINPUT=FILE -DOUTPUT=dist/FILE -DTITLE=... [-DCLOSURE_COMPILER=...] -P web-page.cmake
file(READ "${INPUT}" text)
if(INPUT MATCHES "\\.html$")
    string(REGEX REPLACE "<!--([^-]|-[^-])*-->\n?" "" text "${text}")
elseif(INPUT MATCHES "\\.css$")
    string(REGEX REPLACE "/\\*([^*]|\\*+[^*/])*\\*+/\n?" "" text "${text}")
    string(REGEX REPLACE "([{};:,]) +" "\\1" text "${text}")
    string(REGEX REPLACE " +([{}])" "\\1" text "${text}")
elseif(INPUT MATCHES "\\.js$")
    string(REGEX REPLACE "(^|\n)[ \t]*// [^\n]*" "" text "${text}")
endif()
string(REPLACE "@SPINNING_TRIANGLE_WINDOW_TITLE@" "${TITLE}" text "${text}")
file(WRITE "${OUTPUT}.new" "${text}")
if(INPUT MATCHES "\\.js$" AND CLOSURE_COMPILER)
    execute_process(COMMAND ${CLOSURE_COMPILER} --js ${OUTPUT}.new --js_output_file ${OUTPUT}.min
            --compilation_level SIMPLE --language_out ECMASCRIPT_2020
        RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "the closure compiler failed on ${INPUT}")
    endif()
    file(RENAME ${OUTPUT}.min ${OUTPUT}.new)
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E copy_if_different ${OUTPUT}.new ${OUTPUT})
file(REMOVE ${OUTPUT}.new)
