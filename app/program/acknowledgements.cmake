# Writes the program's open-source notices into FOLDER: one text file for
# each Debian source package whose libraries the built PROGRAM loads, as
# `ldd` lists them, named after that package and holding the copyright file
# its binary package installs; then the notices of what is compiled in from
# headers alone (HEADER_ONLY: "Name=package;…"). Files no longer wanted are
# removed. Run with `cmake -DPROGRAM=… -DFOLDER=… -DHEADER_ONLY=… -P`.

cmake_policy(VERSION 3.25)

find_program(LDD ldd)
find_program(DPKG_QUERY dpkg-query)
if(NOT LDD OR NOT DPKG_QUERY)
  message(WARNING "no ldd or dpkg-query here: the program's notices are not written")
  return()
endif()

execute_process(COMMAND "${LDD}" "${PROGRAM}" OUTPUT_VARIABLE listing RESULT_VARIABLE failed TIMEOUT 60)
if(failed)
  message(FATAL_ERROR "ldd cannot list the libraries of ${PROGRAM}")
endif()

# The package that installed `file`; on a merged /usr it may be registered
# under /lib or /usr/lib, through a link or under its own name.
function(owning_package file result)
  get_filename_component(real "${file}" REALPATH)
  set(candidates "${file}" "${real}")
  foreach(path IN ITEMS "${file}" "${real}")
    if(path MATCHES "^/usr(/lib.*)$")
      list(APPEND candidates "${CMAKE_MATCH_1}")
    elseif(path MATCHES "^/lib")
      list(APPEND candidates "/usr${path}")
    endif()
  endforeach()
  foreach(candidate IN LISTS candidates)
    execute_process(COMMAND "${DPKG_QUERY}" -S "${candidate}" OUTPUT_VARIABLE owners ERROR_QUIET
                    RESULT_VARIABLE missing TIMEOUT 30)
    # "libcairo2:amd64: /usr/lib/…"; a diversion's line has no package.
    if(NOT missing AND owners MATCHES "^([a-z0-9][a-z0-9+.-]*)(:[a-z0-9]+)?: ")
      set(${result} "${CMAKE_MATCH_1}" PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${result} "" PARENT_SCOPE)
endfunction()

set(notices)
string(REPLACE "\n" ";" lines "${listing}")
foreach(line IN LISTS lines)
  # "\tlibcairo.so.2 => /lib/x86_64-linux-gnu/libcairo.so.2 (0x…)", or the loader by its path.
  if(line MATCHES "=> (/[^ ]+) \\(")
    set(library "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^[ \t]*(/[^ ]+) \\(")
    set(library "${CMAKE_MATCH_1}")
  else()
    continue()
  endif()
  owning_package("${library}" package)
  if(NOT package)
    message(WARNING "no Debian package holds ${library}: its notice is left out")
    continue()
  endif()
  execute_process(COMMAND "${DPKG_QUERY}" -W "-f=\${source:Package}" "${package}" OUTPUT_VARIABLE source
                  ERROR_QUIET TIMEOUT 30)
  if(NOT source)
    set(source "${package}")
  endif()
  if(NOT "${source}" IN_LIST notices AND EXISTS "/usr/share/doc/${package}/copyright")
    list(APPEND notices "${source}")
    set(notice_${source} "/usr/share/doc/${package}/copyright")
  endif()
endforeach()

foreach(entry IN LISTS HEADER_ONLY)
  if(NOT entry MATCHES "^([^=]+)=(.+)$")
    message(FATAL_ERROR "a header-only notice is Name=package, not ${entry}")
  endif()
  set(name "${CMAKE_MATCH_1}")
  set(copyright "/usr/share/doc/${CMAKE_MATCH_2}/copyright")
  if(EXISTS "${copyright}")
    list(APPEND notices "${name}")
    set("notice_${name}" "${copyright}")
  endif()
endforeach()

file(MAKE_DIRECTORY "${FOLDER}")
file(GLOB written "${FOLDER}/*.txt")
set(wanted)
foreach(name IN LISTS notices)
  list(APPEND wanted "${FOLDER}/${name}.txt")
  file(COPY_FILE "${notice_${name}}" "${FOLDER}/${name}.txt" ONLY_IF_DIFFERENT)
endforeach()
foreach(file IN LISTS written)
  if(NOT file IN_LIST wanted)
    file(REMOVE "${file}")
  endif()
endforeach()
