# How the optimised builds compile the code that karvo runs: the stand-in,
# the library, the host main and the tool itself.
#
# They are compiled at -O3, and, with GCC, by a profile of karvo's own run
# (profile-guided optimisation): a nested tree builds an instrumented karvo
# from the same sources and flags, which repairs a generated worksheet; its
# profile then tells the compiler of this tree which calls to put in line
# (the request layer's call through a device's handler among them) and how
# to lay out the branches. The tests and benchmarks link the same archives,
# so the suite checks the code that is installed. YLIB_PGO=OFF leaves the
# profile out; the sanitizer, fuzz and web builds take neither (the web
# page is compiled at -O2, which is faster there).
set(YLIB_OPTIMISED_TARGETS pc ylib pc_main karvo)
set(YLIB_OPTIMISED_CONFIGS Release RelWithDebInfo)

if(NOT YLIB_SANITIZE AND NOT YLIB_FUZZ AND NOT EMSCRIPTEN)
  list(JOIN YLIB_OPTIMISED_CONFIGS "," configs)
  set(optimised $<CONFIG:${configs}>)
  foreach(target ${YLIB_OPTIMISED_TARGETS})
    target_compile_options(${target} PRIVATE $<${optimised}:-O3>)
  endforeach()
  target_link_options(karvo PRIVATE $<${optimised}:-O3>)
endif()

# The profile's data files are named by their object file's path below the
# tree, which is the same in both trees.
set(YLIB_PROFILE_NAMES -fprofile-prefix-path=${CMAKE_BINARY_DIR})

# The nested tree's side: instrument, and write the profile when the stand-in
# ends the process with _exit, which skips the exit handlers that would.
if(YLIB_PROFILE_GENERATE)
  foreach(target ${YLIB_OPTIMISED_TARGETS})
    target_compile_options(${target} PRIVATE
                           -fprofile-generate=${YLIB_PROFILE_GENERATE}
                           ${YLIB_PROFILE_NAMES})
  endforeach()
  target_sources(karvo PRIVATE ${CMAKE_SOURCE_DIR}/tool/profile_exit.cpp)
  target_link_options(karvo PRIVATE -fprofile-generate LINKER:--wrap=_exit)
  return()
endif()

option(YLIB_PGO "Optimise karvo and the library by a profile of karvo's run" ON)
if(NOT YLIB_PGO OR YLIB_SANITIZE OR YLIB_FUZZ OR EMSCRIPTEN OR
   CMAKE_CROSSCOMPILING OR CMAKE_CONFIGURATION_TYPES)
  return()
endif()
if(NOT CMAKE_BUILD_TYPE IN_LIST YLIB_OPTIMISED_CONFIGS)
  return()
endif()
set(reason "")
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU" OR
   CMAKE_CXX_COMPILER_VERSION VERSION_LESS 12)
  set(reason "it needs GCC 12 or later")
endif()
find_package(Python3 COMPONENTS Interpreter)
if(NOT Python3_Interpreter_FOUND)
  set(reason "its training run needs Python 3")
endif()
if(reason)
  message(STATUS "No profile-guided optimisation: ${reason}")
  return()
endif()

include(ExternalProject)
set(YLIB_PROFILE_DIR ${CMAKE_BINARY_DIR}/profile)
set(YLIB_PROFILE_DATA ${YLIB_PROFILE_DIR}/data)
set(YLIB_TRAINING_KARVO ${YLIB_PROFILE_DIR}/build/tool/karvo)
string(TOUPPER "${CMAKE_BUILD_TYPE}" config)
# Built at every build of this tree; a change to a source relinks the
# instrumented karvo and so trains the profile again.
ExternalProject_Add(karvo_training
  SOURCE_DIR ${CMAKE_SOURCE_DIR}
  PREFIX ${YLIB_PROFILE_DIR}
  BINARY_DIR ${YLIB_PROFILE_DIR}/build
  CMAKE_CACHE_ARGS
    -DCMAKE_BUILD_TYPE:STRING=${CMAKE_BUILD_TYPE}
    -DCMAKE_CXX_COMPILER:FILEPATH=${CMAKE_CXX_COMPILER}
    -DCMAKE_CXX_FLAGS:STRING=${CMAKE_CXX_FLAGS}
    -DCMAKE_CXX_FLAGS_${config}:STRING=${CMAKE_CXX_FLAGS_${config}}
    -DYLIB_LTO:BOOL=${YLIB_LTO}
    -DYLIB_TESTS:BOOL=OFF
    -DYLIB_BENCH:BOOL=OFF
    -DYLIB_PROFILE_GENERATE:PATH=${YLIB_PROFILE_DATA}
  BUILD_ALWAYS ON
  BUILD_BYPRODUCTS ${YLIB_TRAINING_KARVO}
  INSTALL_COMMAND ""
  EXCLUDE_FROM_ALL ON)

add_custom_command(OUTPUT ${YLIB_PROFILE_DIR}/trained
  COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/tool/train_profile.py
          ${YLIB_TRAINING_KARVO} ${YLIB_PROFILE_DATA} ${YLIB_PROFILE_DIR}/work
  COMMAND ${CMAKE_COMMAND} -E touch ${YLIB_PROFILE_DIR}/trained
  DEPENDS karvo_training ${YLIB_TRAINING_KARVO}
          ${CMAKE_SOURCE_DIR}/tool/train_profile.py
          ${CMAKE_SOURCE_DIR}/bench/karvo_bench.py
  COMMENT "Training karvo's profile")
add_custom_target(karvo_profile DEPENDS ${YLIB_PROFILE_DIR}/trained)

# A function that the training run never reached is optimised as without a
# profile; a profile older than a source (the source changed while the tree
# was built) warns, and the next build trains again.
foreach(target ${YLIB_OPTIMISED_TARGETS})
  add_dependencies(${target} karvo_profile)
  target_compile_options(${target} PRIVATE
                         -fprofile-use=${YLIB_PROFILE_DATA} ${YLIB_PROFILE_NAMES}
                         -fprofile-partial-training -Wno-missing-profile
                         -Wno-error=coverage-mismatch)
  get_target_property(sources ${target} SOURCES)
  get_target_property(folder ${target} SOURCE_DIR)
  list(TRANSFORM sources PREPEND ${folder}/ REGEX "^[^/]")
  set_property(SOURCE ${sources} TARGET_DIRECTORY ${target} APPEND
               PROPERTY OBJECT_DEPENDS ${YLIB_PROFILE_DIR}/trained)
endforeach()
