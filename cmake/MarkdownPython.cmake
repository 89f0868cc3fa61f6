# MarkdownPython.cmake — the Python that the tools reading README.md run with: the first python3
# on the path that has the Markdown parser they use (the system's, where a Python of another
# origin comes first on the path without the system's packages).
include_guard(GLOBAL)
function(survey_python_reads_markdown usable candidate)
  execute_process(COMMAND ${candidate} -c "import markdown_it" RESULT_VARIABLE failed
                  OUTPUT_QUIET ERROR_QUIET)
  if(failed)
    set(${usable} FALSE PARENT_SCOPE)
  endif()
endfunction()
find_program(SURVEY_MARKDOWN_PYTHON NAMES python3 PATHS /usr/bin
             VALIDATOR survey_python_reads_markdown REQUIRED)
