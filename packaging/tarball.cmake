# Makes a reproducible .tar.gz of a folder: names sorted, every entry owned by
# root with the same time and plain permissions, and gzip without a name or
# time stamp of its own. The time is SOURCE_DATE_EPOCH when that is set, else
# DEFAULT_MTIME (seconds since 1970).
# Run as: cmake -DFOLDER=<folder> -DOUTPUT=<file.tar.gz> -DDEFAULT_MTIME=<seconds>
#   -P tarball.cmake
foreach(variable FOLDER OUTPUT DEFAULT_MTIME)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "tarball.cmake needs -D${variable}=...")
  endif()
endforeach()
set(mtime "${DEFAULT_MTIME}")
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(mtime "$ENV{SOURCE_DATE_EPOCH}")
endif()
get_filename_component(parent "${FOLDER}" DIRECTORY)
get_filename_component(name "${FOLDER}" NAME)
execute_process(
  COMMAND tar --create --file=- --format=gnu --sort=name --mtime=@${mtime}
          --owner=0 --group=0 --numeric-owner --mode=u=rwX,go=rX -C "${parent}" "${name}"
  COMMAND gzip -9 -n
  OUTPUT_FILE "${OUTPUT}"
  RESULTS_VARIABLE results)
if(NOT results STREQUAL "0;0")
  message(FATAL_ERROR "tar or gzip failed: ${results}")
endif()
