# The folder of stand-ins a check runs the Makefile on, as its whole PATH: each stub written from
# the variable stub_<name> and made executable, and each of the real tools that this machine has
# linked in as it is.
#   fifteen_stand_ins(<folder> STUBS <name>... REAL <tool>...)
function(fifteen_stand_ins bin)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "STUBS;REAL")
  foreach(stub IN LISTS arg_STUBS)
    file(WRITE "${bin}/${stub}" "${stub_${stub}}")
    file(CHMOD "${bin}/${stub}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
  endforeach()
  foreach(tool IN LISTS arg_REAL)
    find_program(real_${tool} ${tool})
    if(real_${tool})
      file(CREATE_LINK "${real_${tool}}" "${bin}/${tool}" SYMBOLIC)
    endif()
  endforeach()
endfunction()
