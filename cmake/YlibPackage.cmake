# The library as a package: `cmake --install` puts the public headers, the
# archives and a CMake package under the prefix, so that a program outside
# the tree writes find_package(Ylib) and links Ylib::ylib, which brings the
# library, the stand-in and its host main, and builds as the tool does.
# All of it is the install component "ylib".
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(YLIB_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Ylib)
# Below a subfolder of their own, so that the short names (pc.h, libpc.a)
# meet nothing else under a shared prefix.
set(YLIB_INCLUDE_DIR ${CMAKE_INSTALL_INCLUDEDIR}/ylib)
set(YLIB_ARCHIVE_DIR ${CMAKE_INSTALL_LIBDIR}/ylib)

# What a program includes, as it includes it ("io/y_io.h", "pc.h"): each
# header by its path below its include folder in the tree. The headers that
# only the library's own modules share stay in the tree.
# YLIB_PUBLIC_HEADERS collects them, for the reference (cmake/YlibDocs.cmake).
set(YLIB_PUBLIC_HEADERS)
function(ylib_install_headers folder)
  set(headers ${YLIB_PUBLIC_HEADERS})
  foreach(header ${ARGN})
    get_filename_component(below ${header} DIRECTORY)
    install(FILES ${folder}/${header} DESTINATION ${YLIB_INCLUDE_DIR}/${below}
            COMPONENT ylib)
    list(APPEND headers ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/${header})
  endforeach()
  set(YLIB_PUBLIC_HEADERS ${headers} PARENT_SCOPE)
endfunction()
ylib_install_headers(base ytypes.h)
ylib_install_headers(ylib yrecords.h env/y_env.h file/y_file.h io/y_io.h
                     mem/y_mem.h msdos/y_msdos.h screen/y_screen.h str/y_str.h
                     text/y_fmtcheck.h text/y_text.h)
ylib_install_headers(pc pc.h)

# Ylib::ylib, what a program links: a target of its own, as the tests bring
# their own MAIN and host main and so link the archives without pc_main.
add_library(ylib_program INTERFACE)
target_link_libraries(ylib_program INTERFACE pc_main ylib pc)
target_compile_features(ylib_program INTERFACE cxx_std_20)
# TEXT is plain char and unsigned (ytypes.h asserts it).
target_compile_options(ylib_program INTERFACE -funsigned-char)
# A program carries the C++ runtime inside it: a small DOS program's whole
# run would otherwise be mostly the dynamic loader binding it to the shared
# one. The sanitizers' own runtimes bring the shared one into every process,
# so their builds keep it, rather than run two copies side by side.
if(YLIB_SANITIZE)
  target_compile_options(ylib_program INTERFACE -fsanitize=address,undefined
                         -fno-omit-frame-pointer)
  target_link_options(ylib_program INTERFACE -fsanitize=address,undefined)
elseif(NOT YLIB_FUZZ)
  target_link_options(ylib_program INTERFACE -static-libstdc++ -static-libgcc)
endif()
set_target_properties(ylib_program PROPERTIES EXPORT_NAME ylib)
set_target_properties(ylib PROPERTIES EXPORT_NAME library)

foreach(target ylib pc pc_main)
  target_include_directories(${target} INTERFACE
                             $<INSTALL_INTERFACE:${YLIB_INCLUDE_DIR}>)
endforeach()
install(TARGETS ylib pc pc_main ylib_program EXPORT YlibTargets
        ARCHIVE DESTINATION ${YLIB_ARCHIVE_DIR} COMPONENT ylib)
install(EXPORT YlibTargets NAMESPACE Ylib:: DESTINATION ${YLIB_PACKAGE_DIR}
        COMPONENT ylib)

# Archives of a build with link-time optimisation hold the compiler's own
# intermediate code: only the same compiler can link them.
string(TOUPPER "${CMAKE_BUILD_TYPE}" YLIB_CONFIG)
if(YLIB_IPO AND CMAKE_INTERPROCEDURAL_OPTIMIZATION_${YLIB_CONFIG})
  set(YLIB_PACKAGE_LTO ON)
else()
  set(YLIB_PACKAGE_LTO OFF)
endif()
configure_package_config_file(cmake/YlibConfig.cmake.in
                              ${CMAKE_CURRENT_BINARY_DIR}/YlibConfig.cmake
                              INSTALL_DESTINATION ${YLIB_PACKAGE_DIR})
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/YlibConfigVersion.cmake
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/YlibConfig.cmake
              ${CMAKE_CURRENT_BINARY_DIR}/YlibConfigVersion.cmake
        DESTINATION ${YLIB_PACKAGE_DIR} COMPONENT ylib)
