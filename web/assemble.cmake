# Puts the page together in one file: the worker's script (the run, the
# program with its WebAssembly inside, the worker's glue) as text in the
# page, which starts it from a blob, and the page's own script.
foreach(part run worker page)
  file(READ ${SOURCE}/${part}.js ${part})
endforeach()
file(READ ${PROGRAM} program)
set(worker_script "${run}\n${program}\n${worker}")
# Script text ends at the first "</script"; "<!--" would change how it is read.
foreach(script worker_script page)
  string(FIND "${${script}}" "</script" end)
  string(FIND "${${script}}" "<!--" comment)
  if(NOT end EQUAL -1 OR NOT comment EQUAL -1)
    message(FATAL_ERROR "${script} cannot stand inside a script element")
  endif()
endforeach()
file(READ ${SOURCE}/index.html html)
string(REPLACE "@WORKER@" "${worker_script}" html "${html}")
string(REPLACE "@PAGE@" "${page}" html "${html}")
file(WRITE ${OUTPUT} "${html}")
