# The Windows packages from the build's program folder: the programs
# stripped, the installer (NSIS) and the plain zip.
#   cmake -DBIN=... -DOUT=... -DVERSION=... -DICON=... -DSTRIP=... -DNSI=... -P package.cmake
set(stage ${OUT}/Chalkwise)
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${stage})
file(GLOB files LIST_DIRECTORIES false ${BIN}/*)
foreach(f ${files})
  get_filename_component(name ${f} NAME)
  file(COPY_FILE ${f} ${stage}/${name})
  if(name MATCHES "\\.exe$")
    execute_process(COMMAND ${STRIP} --strip-debug ${stage}/${name} COMMAND_ERROR_IS_FATAL ANY)
  endif()
endforeach()
set(setup ${OUT}/Chalkwise-${VERSION}-setup.exe)
execute_process(COMMAND makensis -V2 -DSTAGE=${stage} -DICON=${ICON} -DVERSION=${VERSION} -DOUTFILE=${setup} ${NSI}
                COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${OUT}/Chalkwise-${VERSION}-windows.zip --format=zip Chalkwise
                WORKING_DIRECTORY ${OUT} COMMAND_ERROR_IS_FATAL ANY)
message(STATUS "${setup}")
message(STATUS "${OUT}/Chalkwise-${VERSION}-windows.zip")
