# The library's reference: `cmake --build build --target ylib-docs` writes the
# HTML pages of the installed headers' comments into <build>/docs/html with
# Debian's doxygen, a warning (an undocumented public name among them)
# failing it. `cmake --install` puts a built reference under share/doc/ylib.
find_program(YLIB_DOXYGEN doxygen)
if(NOT YLIB_DOXYGEN)
  message(STATUS "No doxygen: the target ylib-docs is left out")
  return()
endif()

set(YLIB_DOC_DIR ${CMAKE_BINARY_DIR}/docs)
list(JOIN YLIB_PUBLIC_HEADERS " " YLIB_DOC_INPUT)
set(YLIB_DOC_STRIP "${CMAKE_SOURCE_DIR}/base ${CMAKE_SOURCE_DIR}/ylib ${CMAKE_SOURCE_DIR}/pc")
configure_file(${CMAKE_CURRENT_LIST_DIR}/Doxyfile.in ${YLIB_DOC_DIR}/Doxyfile @ONLY)
add_custom_command(OUTPUT ${YLIB_DOC_DIR}/html/index.html
                   COMMAND ${CMAKE_COMMAND} -E remove_directory ${YLIB_DOC_DIR}/html
                   COMMAND ${YLIB_DOXYGEN} ${YLIB_DOC_DIR}/Doxyfile
                   DEPENDS ${YLIB_PUBLIC_HEADERS} ${YLIB_DOC_DIR}/Doxyfile
                   COMMENT "The reference of the library's headers"
                   VERBATIM)
add_custom_target(ylib-docs DEPENDS ${YLIB_DOC_DIR}/html/index.html)
install(DIRECTORY ${YLIB_DOC_DIR}/html/
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/ylib COMPONENT ylib
        OPTIONAL)
