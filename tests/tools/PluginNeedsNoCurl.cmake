# The plug-in loads libcurl when its first relay call needs it, not with itself: its
# dynamic section names neither libcurl nor the TLS libraries libcurl brings.
# Run as: cmake -DLIBRARY=<libybClient.so> -P <this file>
execute_process(COMMAND readelf -d "${LIBRARY}" OUTPUT_VARIABLE section COMMAND_ERROR_IS_FATAL ANY)
string(REGEX MATCHALL "\\(NEEDED\\)[^\n]*" needed "${section}")
foreach(entry IN LISTS needed)
  if(entry MATCHES "libcurl|libssl|libcrypto|libgnutls|libgssapi|libldap")
    message(FATAL_ERROR "${LIBRARY} needs at load: ${entry}")
  endif()
endforeach()
list(LENGTH needed count)
if(count EQUAL 0)
  message(FATAL_ERROR "no NEEDED entries read from ${LIBRARY}")
endif()
