# Writes the man page ramwave.6 from the built executable's own help (`ramwave --help` and each command's
# `--help`), so that the page and the help text cannot drift apart.
# Usage: cmake -DRAMWAVE=path/to/ramwave -DOUTPUT=ramwave.6 -DVERSION=x.y.z -P man_page.cmake
foreach(required RAMWAVE OUTPUT VERSION)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "man_page.cmake needs -D${required}=...")
  endif()
endforeach()

# Text for roff: backslashes doubled, a leading dot or quote escaped.
function(roff_text input output)
  string(REPLACE "\\" "\\\\" text "${input}")
  string(REPLACE "-" "\\-" text "${text}")
  string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" text "${text}")
  set(${output} "${text}" PARENT_SCOPE)
endfunction()

function(help_of output)
  execute_process(COMMAND ${RAMWAVE} ${ARGN} --help OUTPUT_VARIABLE help RESULT_VARIABLE status
                  ENCODING UTF-8)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "`ramwave ${ARGN} --help` failed (${status})")
  endif()
  set(${output} "${help}" PARENT_SCOPE)
endfunction()

help_of(top)
string(REGEX MATCHALL "\n  ([a-z-]+) [^\n]*" lines "${top}")
set(commands "")
foreach(line IN LISTS lines)
  string(REGEX REPLACE "^\n  ([a-z-]+) .*" "\\1" name "${line}")
  list(APPEND commands ${name})
endforeach()

string(TIMESTAMP year "%Y" UTC)
roff_text("${top}" top_roff)
set(page ".TH RAMWAVE 6 \"\" \"ramwave ${VERSION}\" \"Games\"\n")
string(APPEND page ".SH NAME\nramwave \\- a vehicle\\-combat and stunt game by the sea\n")
string(APPEND page ".SH SYNOPSIS\n.B ramwave\n[\\fIOPTIONS\\fR] \\fICOMMAND\\fR [\\fICOMMAND OPTIONS\\fR]\n")
string(APPEND page ".SH DESCRIPTION\nThe text of each section is the program's own \\fB\\-\\-help\\fR.\n.PP\n.nf\n${top_roff}.fi\n")
string(APPEND page ".SH COMMANDS\n")
foreach(command IN LISTS commands)
  help_of(help ${command})
  roff_text("${help}" help_roff)
  string(APPEND page ".SS ${command}\n.nf\n${help_roff}.fi\n")
endforeach()
string(APPEND page ".SH FILES\n.TP\n.I $XDG_DATA_HOME/ramwave/save.db\nthe saved progress (\\fI~/.local/share/ramwave/save.db\\fR by default)\n")
string(APPEND page ".SH SEE ALSO\nThe documentation in the source's \\fIdocs/\\fR folder; the licences of the components ramwave uses are in \\fI/usr/share/doc/ramwave/copyright\\fR.\n")
file(WRITE ${OUTPUT} "${page}")
