# The error catalogue's table, made from the modules' lists of codes (core/QoUtErrorList.h
# says how a list is written). The core cannot include the headers of the modules above it,
# so the rows are written out here, at configure time, into a source of the core library;
# every list header is a configure dependency, so that editing one writes the table again.
#
# pyx_error_rows(<target>): adds the table's source to the target. A list this reader
# cannot read whole, a module the catalogue does not know or a module with two lists stops
# the configure with the file and the row.
function(pyx_error_rows target)
  set(src ${PROJECT_SOURCE_DIR}/src)
  file(READ ${src}/core/QoUtErrorCatalog.h head)
  string(REGEX MATCH "enum class QoErrModule[^{]*{([^}]*)}" _ "${head}")
  string(REGEX MATCHALL "\n *[A-Za-z0-9]+," items "${CMAKE_MATCH_1}")
  set(modules "")
  foreach(i ${items})
    string(REGEX REPLACE "[\n ,]" "" i "${i}")
    list(APPEND modules ${i})
  endforeach()

  file(GLOB_RECURSE lists CONFIGURE_DEPENDS ${src}/*Errors.h)
  list(SORT lists)
  set(rows "")
  set(count 0)
  set(seen "")
  foreach(f ${lists})
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${f})
    file(RELATIVE_PATH where ${PROJECT_SOURCE_DIR} ${f})
    file(READ ${f} text)
    if(text MATCHES ";")
      message(FATAL_ERROR "${where}: a semicolon in an error list (reasons are plain texts)")
    endif()
    # the body of the list macro: its lines up to the first that does not go on
    string(REGEX MATCH "#define QO_ERRORS_([A-Z0-9]+)\\(X\\)(([^\n]*\\\\\n)*[^\n]*)" found "${text}")
    if(NOT found)
      continue()
    endif()
    set(upper ${CMAKE_MATCH_1})
    string(REPLACE "\\\n" " " body "${CMAKE_MATCH_2}")
    set(module "")
    foreach(m ${modules})
      string(TOUPPER ${m} mu)
      if(mu STREQUAL upper)
        set(module ${m})
      endif()
    endforeach()
    if(NOT module)
      message(FATAL_ERROR "${where}: QO_ERRORS_${upper} names no module of the error catalogue")
    endif()
    if(module IN_LIST seen)
      message(FATAL_ERROR "${where}: a second list of the module ${module}")
    endif()
    list(APPEND seen ${module})
    set(row_re "X\\( *([A-Za-z_][A-Za-z0-9_]*) *, *(-?[0-9]+) *, *((\"[^\"\\\\]*\" *)+)\\)")
    string(REGEX MATCHALL "${row_re}" found "${body}")
    string(REGEX REPLACE "${row_re}" "" rest "${body}")
    string(STRIP "${rest}" rest)
    if(NOT rest STREQUAL "")
      message(FATAL_ERROR "${where}: not a row of the error list: ${rest}")
    endif()
    foreach(r ${found})
      string(REGEX MATCH "${row_re}" _ "${r}")
      set(name ${CMAKE_MATCH_1})
      set(value ${CMAKE_MATCH_2})
      # adjacent literals read as one text
      string(REGEX REPLACE "\" *\"" "" reason "${CMAKE_MATCH_3}")
      string(STRIP "${reason}" reason)
      string(APPEND rows "    {M::${module}, static_cast<QoErr>(${value}), \"${name}\", ${reason}},\n")
      math(EXPR count "${count} + 1")
    endforeach()
  endforeach()

  set(out ${CMAKE_CURRENT_BINARY_DIR}/QoUtErrorRows.cpp)
  set(content "// Written by cmake/PyxErrorRows.cmake from the modules' error lists; do not edit.
#include \"core/QoUtErrorCatalog.h\"

using M = QoErrModule;

extern const QoTErrorEntry kQoErrorRows[] = {
${rows}};
extern const size_t kQoErrorRowCount = ${count};
")
  # written only when it changes, so that a reconfigure rebuilds nothing else
  file(WRITE ${out}.new "${content}")
  file(COPY_FILE ${out}.new ${out} ONLY_IF_DIFFERENT)
  file(REMOVE ${out}.new)
  target_sources(${target} PRIVATE ${out})
endfunction()
