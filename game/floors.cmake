# Run by the build (cmake -P): fails when the floor table of game/CMakeLists.txt has a circle, or
# when a file in a game/ folder includes a header of a folder its own floor does not stand on.
# Both together mean no two game/ folders can ever include each other, directly or round a ring.
#   -DGAME_DIR=<game/ source folder> -DTABLE=<folder:below... lines> -DSTAMP=<file touched on success>

cmake_minimum_required(VERSION 3.25)

file(STRINGS ${TABLE} rows)
set(folders)
foreach(row ${rows})
  string(REPLACE ":" ";" cols "${row}")
  list(GET cols 0 f)
  list(LENGTH cols n)
  set(below)
  if(n GREATER 1)
    list(GET cols 1 b)
    string(REGEX REPLACE " +" ";" below "${b}")
    list(REMOVE_ITEM below "")
  endif()
  list(APPEND folders ${f})
  set(below_${f} ${below})
endforeach()

# Every floor must stand only on floors listed before it: the table reads bottom up, so a
# circle cannot be written into it.
set(seen)
set(errors)
foreach(f ${folders})
  foreach(b ${below_${f}})
    if(NOT b IN_LIST folders)
      list(APPEND errors "${f} stands on ${b}, which has no row in the table")
    elseif(NOT b IN_LIST seen)
      list(APPEND errors "${f} stands on ${b}, which sits higher in the table: that makes a circle (move ${b}'s row below ${f}'s, or take the include out)")
    endif()
  endforeach()
  list(APPEND seen ${f})
endforeach()

# Everything a folder may reach: itself and the closure of what it stands on.
foreach(f ${folders})
  set(reach_${f} ${f})
  foreach(b ${below_${f}})
    list(APPEND reach_${f} ${reach_${b}})
  endforeach()
  list(REMOVE_DUPLICATES reach_${f})
endforeach()

foreach(f ${folders})
  file(GLOB_RECURSE files ${GAME_DIR}/${f}/*.cpp ${GAME_DIR}/${f}/*.h)
  foreach(path ${files})
    file(STRINGS ${path} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"game/[^/\"]+/")
    foreach(line ${includes})
      string(REGEX REPLACE "^[^\"]*\"game/([^/\"]+)/.*$" "\\1" target "${line}")
      if(NOT target IN_LIST reach_${f})
        file(RELATIVE_PATH rel ${GAME_DIR} ${path})
        list(APPEND errors "game/${rel} includes game/${target}/, but ${f} does not stand on ${target}")
      endif()
    endforeach()
  endforeach()
endforeach()

if(errors)
  list(JOIN errors "\n  " text)
  message(FATAL_ERROR "game/ folders lean the wrong way:\n  ${text}\n"
                      "The floor table is in game/CMakeLists.txt (see docs/architecture.md).")
endif()
file(TOUCH ${STAMP})
