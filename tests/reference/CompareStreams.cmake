# Runs the converter and the reference converter with the same options on
# the same film and tables, and fails unless "bytes", "attrs", "stands" and
# "bits" are the same byte for byte (a file must exist in both or neither).
#   -DFAST= -DREF= converters, -DFILM= film path, -DTABLES= folder with the
#   tables, -DWORK= scratch folder, -DARGS= options separated by "|".
string(REPLACE "|" ";" args "${ARGS}")
foreach(side fast ref)
  set(dir ${WORK}/${side})
  file(REMOVE_RECURSE ${dir})
  file(MAKE_DIRECTORY ${dir})
  file(COPY ${TABLES}/code256.dat ${TABLES}/256most!.bmp DESTINATION ${dir})
  if(side STREQUAL "fast")
    set(exe ${FAST})
  else()
    set(exe ${REF})
  endif()
  execute_process(
    COMMAND ${exe} -C ${dir} --film ${FILM} --no-progress --no-previews -q ${args}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${exe} failed (${rc}):\n${out}${err}")
  endif()
endforeach()
foreach(stream bytes attrs stands bits)
  set(a ${WORK}/fast/${stream})
  set(b ${WORK}/ref/${stream})
  if(EXISTS ${a} AND EXISTS ${b})
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${a} ${b} RESULT_VARIABLE differ)
    if(differ)
      file(SIZE ${a} sa)
      file(SIZE ${b} sb)
      message(FATAL_ERROR "\"${stream}\" differs from the reference (${sa} and ${sb} bytes): ${a} ${b}")
    endif()
    file(SIZE ${a} size)
    message(STATUS "${stream}: ${size} bytes, same")
  elseif(EXISTS ${a} OR EXISTS ${b})
    message(FATAL_ERROR "\"${stream}\" written by only one of the converters")
  endif()
endforeach()
