# Shared helpers for the project's targets.

# Warnings for our own code; Qt and system headers are included as system headers by CMake.
function(yb_set_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wshadow -Wcast-align -Wformat=2 -Wno-missing-field-initializers
    $<$<COMPILE_LANGUAGE:CXX>:-Wnon-virtual-dtor -Wold-style-cast -Woverloaded-virtual>
    $<$<BOOL:${YB_WARNINGS_AS_ERRORS}>:-Werror>)
endfunction()

# Qt's commonly used headers, precompiled once per target that asks for them.
function(yb_use_qt_pch target)
  get_target_property(libs ${target} LINK_LIBRARIES)
  set(headers <QString> <QByteArray> <QVariant> <QDateTime> <QList> <QHash>)
  target_precompile_headers(${target} PRIVATE ${headers} <memory> <functional> <vector>)
endfunction()

# The files of the calling folder and of its SUBFOLDERS (feature folders) that match the
# patterns, into <out>.
function(yb_glob_folders out)
  cmake_parse_arguments(ARG "" "" "SUBFOLDERS;PATTERNS" ${ARGN})
  set(folders "${CMAKE_CURRENT_SOURCE_DIR}")
  foreach(subfolder IN LISTS ARG_SUBFOLDERS)
    list(APPEND folders "${CMAKE_CURRENT_SOURCE_DIR}/${subfolder}")
  endforeach()
  set(found)
  foreach(folder IN LISTS folders)
    foreach(pattern IN LISTS ARG_PATTERNS)
      file(GLOB files CONFIGURE_DEPENDS "${folder}/${pattern}")
      list(APPEND found ${files})
    endforeach()
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# A static library of our own, from every source file of the calling folder and of its
# feature SUBFOLDERS: compiled position-independent and with hidden symbols so that the
# plug-in can link it.
#   yb_add_library(<target> [SUBFOLDERS folder...] [SOURCES extra...] [PUBLIC_LIBS ...]
#                  [PRIVATE_LIBS ...])
function(yb_add_library target)
  cmake_parse_arguments(ARG "" "" "SUBFOLDERS;SOURCES;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
  yb_glob_folders(folder_sources SUBFOLDERS ${ARG_SUBFOLDERS} PATTERNS *.cpp *.h)
  # Fixed-layout windows keep their controls in a Qt Designer form beside the unit.
  yb_glob_folders(folder_forms SUBFOLDERS ${ARG_SUBFOLDERS} PATTERNS *.ui)
  # uic's headers are the outputs of rules of their own, so that an edited form rebuilds what
  # includes it in the same build: AUTOUIC declares forms of subfolders under other paths
  # than the headers it writes, and a first build after an edit compiled the old header.
  set(form_headers)
  if(folder_forms)
    qt_wrap_ui(form_headers ${folder_forms})
  endif()
  add_library(${target} STATIC ${folder_sources} ${folder_forms} ${form_headers} ${ARG_SOURCES})
  if(folder_forms)
    target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR})
  endif()
  target_link_libraries(${target} PUBLIC ${ARG_PUBLIC_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  set_target_properties(${target} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  yb_set_warnings(${target})
  yb_use_qt_pch(${target})
endfunction()

# A program that links the contact-file readers runs the workbook reader ybXlsReader from
# its own folder, as the plug-in does from its: a copy is kept beside the program.
function(yb_place_xls_reader_beside target)
  get_target_property(folder ${target} RUNTIME_OUTPUT_DIRECTORY)
  if(NOT folder)
    set(folder "${CMAKE_CURRENT_BINARY_DIR}")
  endif()
  add_custom_command(OUTPUT "${folder}/ybXlsReader"
    COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:ybXlsReader> "${folder}/ybXlsReader"
    DEPENDS ybXlsReader VERBATIM)
  add_custom_target(${target}_xls_reader DEPENDS "${folder}/ybXlsReader")
  add_dependencies(${target} ${target}_xls_reader)
endfunction()
