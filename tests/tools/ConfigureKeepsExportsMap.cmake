# Configuring again with nothing changed leaves the plug-in's export map as it is, so that the
# plug-in is not linked again. Run as: cmake -DSOURCE_DIR=... -DBINARY_DIR=... -P <this file>
set(map "${BINARY_DIR}/client/ybClient.map")
if(NOT EXISTS "${map}")
  message(FATAL_ERROR "${map} is missing: configure the build first")
endif()
# An old time that a rewrite would replace.
execute_process(COMMAND touch -d "2001-01-01 00:00:00" "${map}" COMMAND_ERROR_IS_FATAL ANY)
file(TIMESTAMP "${map}" before "%Y-%m-%d %H:%M:%S")
execute_process(COMMAND "${CMAKE_COMMAND}" -S "${SOURCE_DIR}" -B "${BINARY_DIR}"
                OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
file(TIMESTAMP "${map}" after "%Y-%m-%d %H:%M:%S")
if(NOT after STREQUAL before)
  message(FATAL_ERROR "configuring rewrote ${map} (${before} -> ${after})")
endif()
file(READ "${map}" content)
foreach(export YBInit YBSetTrelmInfo YBShowMainForm YBDockMenuBelow YBDockMenuAfter)
  if(NOT content MATCHES "${export};")
    message(FATAL_ERROR "${map} lacks ${export}")
  endif()
endforeach()
