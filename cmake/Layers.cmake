# The layer machinery. src/CMakeLists.txt names the layers in order (zelq_layer_order)
# and declares each built one with zelq_layer; executables (the daemon, tests,
# benchmarks, tools) say what they link with zelq_layer_client. Once every directory is
# read, zelq_write_layer_manifest writes all of it into the build directory, where
# contrib/check-includes.py (a CTest test) checks every include against it.

set(ZELQ_LAYER_MANIFEST ${CMAKE_BINARY_DIR}/zelq-layers.txt)

# zelq_layer_order(name...): every layer, built or planned, bottom to top. A layer may
# depend only on layers before it; a layer not in the list is an error of the check.
function(zelq_layer_order)
  set_property(GLOBAL PROPERTY ZELQ_LAYER_ORDER ${ARGN})
endfunction()

# Paths in the manifest are relative to the project root; relative inputs are taken from
# base (default: the current source directory).
function(zelq_manifest_paths out)
  cmake_parse_arguments(P "" "BASE" "" ${ARGN})
  if(NOT P_BASE)
    set(P_BASE ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  set(paths)
  foreach(file ${P_UNPARSED_ARGUMENTS})
    get_filename_component(abs ${file} ABSOLUTE BASE_DIR ${P_BASE})
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${abs})
    list(APPEND paths ${rel})
  endforeach()
  set(${out} ${paths} PARENT_SCOPE)
endfunction()

# Only project layers go into the manifest's dependency lists.
function(zelq_manifest_layers out)
  set(layers)
  foreach(item ${ARGN})
    if(item MATCHES "^zelq_")
      list(APPEND layers ${item})
    endif()
  endforeach()
  set(${out} ${layers} PARENT_SCOPE)
endfunction()

# A layer's units compile in batches of 16 (CMake's unity build): the headers they share,
# and the templates those instantiate, are compiled once per batch in place of once per
# unit, about half of a cold build of the layers. Names local to a unit therefore differ
# from those of the other units of its layer. Tests and tools compile unit by unit.
option(ZELQ_UNITY_BUILD "Compile each layer's units in batches" OFF)

# zelq_layer(name [NO_UNITY] SOURCES ... HEADERS ... DEPS ...): a layer with no SOURCES is
# header-only (an INTERFACE library). HEADERS lists every header the layer owns; each
# header of src/ belongs to exactly one layer. NO_UNITY compiles the layer unit by unit
# in a unity build too.
function(zelq_layer name)
  cmake_parse_arguments(L "NO_UNITY" "" "SOURCES;HEADERS;DEPS" ${ARGN})
  if(L_SOURCES)
    add_library(${name} STATIC ${L_SOURCES} ${L_HEADERS})
    if(ZELQ_UNITY_BUILD AND NOT L_NO_UNITY)
      set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 16)
    endif()
    target_include_directories(${name} PUBLIC ${ZELQ_SRC_DIR})
    target_link_libraries(${name} PUBLIC ${L_DEPS})
  else()
    add_library(${name} INTERFACE ${L_HEADERS})
    target_include_directories(${name} INTERFACE ${ZELQ_SRC_DIR})
    target_link_libraries(${name} INTERFACE ${L_DEPS})
  endif()
  zelq_manifest_paths(sources ${L_SOURCES})
  zelq_manifest_paths(headers ${L_HEADERS})
  zelq_manifest_layers(deps ${L_DEPS})
  set_property(GLOBAL APPEND PROPERTY ZELQ_LAYERS ${name})
  set_property(GLOBAL PROPERTY ZELQ_LAYER_SOURCES_${name} ${sources})
  set_property(GLOBAL PROPERTY ZELQ_LAYER_HEADERS_${name} ${headers})
  set_property(GLOBAL PROPERTY ZELQ_LAYER_DEPS_${name} ${deps})
endfunction()

# zelq_test_layer(name ABOVE layer SOURCES ... HEADERS ... DEPS ...): a layer that only
# tests build, checked like any other. It joins the layer order right above the named
# layer, so it may depend on that layer and the layers below it, and no layer of the
# daemon can depend on it.
function(zelq_test_layer name)
  cmake_parse_arguments(T "" "ABOVE" "" ${ARGN})
  get_property(order GLOBAL PROPERTY ZELQ_LAYER_ORDER)
  list(FIND order "${T_ABOVE}" index)
  if(index EQUAL -1)
    message(FATAL_ERROR "zelq_test_layer(${name}): ABOVE names no layer of zelq_layer_order")
  endif()
  math(EXPR index "${index} + 1")
  list(INSERT order ${index} ${name})
  set_property(GLOBAL PROPERTY ZELQ_LAYER_ORDER ${order})
  zelq_layer(${name} ${T_UNPARSED_ARGUMENTS})
endfunction()

# zelq_layer_client(target): an executable (daemon, test, benchmark, tool) whose sources
# are checked. They may include the headers of the layers it links (and what those
# depend on, also through libraries that are not layers, such as test helper
# libraries), and the headers that belong to no layer (test and benchmark helpers).
# Its sources and links are read from the target once every directory is read.
function(zelq_layer_client target)
  set_property(GLOBAL APPEND PROPERTY ZELQ_LAYER_CLIENTS ${target})
endfunction()

# The layers among the given link items, following libraries of the project that are
# not layers to what they link. Run once every target exists.
function(zelq_linked_layers out)
  get_property(layers GLOBAL PROPERTY ZELQ_LAYERS)
  set(result)
  set(seen)
  set(queue ${ARGN})
  while(queue)
    list(POP_FRONT queue item)
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" item "${item}")
    if(item IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${item})
    if(item IN_LIST layers)
      list(APPEND result ${item})
    elseif(item MATCHES "^zelq_" AND NOT TARGET ${item})
      # A layer name that no block declares (renamed, or planned and not built yet).
      message(SEND_ERROR "${item} is linked but is no layer or library of this project")
    elseif(TARGET ${item})
      get_target_property(imported ${item} IMPORTED)
      if(NOT imported)
        get_target_property(libs ${item} LINK_LIBRARIES)
        get_target_property(interface_libs ${item} INTERFACE_LINK_LIBRARIES)
        foreach(var libs interface_libs)
          if(${var})
            list(APPEND queue ${${var}})
          endif()
        endforeach()
      endif()
    endif()
  endwhile()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# Appends one record "<kind> <owner> <item>" per item to the text in var.
function(zelq_manifest_records var kind owner)
  foreach(item ${ARGN})
    string(APPEND ${var} "${kind} ${owner} ${item}\n")
  endforeach()
  set(${var} "${${var}}" PARENT_SCOPE)
endfunction()

# Writes the manifest, one record per line, fields separated by blanks:
#   root <project root>
#   order <layer>...            (bottom to top)
#   layer <name>
#   deps <layer> <dep>...
#   source|header <layer> <path>
#   client <target>
#   links <target> <layer>...
#   clientsource <target> <path>
function(zelq_write_layer_manifest)
  get_property(order GLOBAL PROPERTY ZELQ_LAYER_ORDER)
  get_property(layers GLOBAL PROPERTY ZELQ_LAYERS)
  get_property(clients GLOBAL PROPERTY ZELQ_LAYER_CLIENTS)
  string(REPLACE ";" " " order_text "${order}")
  set(text "root ${CMAKE_SOURCE_DIR}\norder ${order_text}\n")
  foreach(layer ${layers})
    get_property(deps GLOBAL PROPERTY ZELQ_LAYER_DEPS_${layer})
    get_property(sources GLOBAL PROPERTY ZELQ_LAYER_SOURCES_${layer})
    get_property(headers GLOBAL PROPERTY ZELQ_LAYER_HEADERS_${layer})
    string(REPLACE ";" " " deps_text "${deps}")
    string(APPEND text "layer ${layer}\ndeps ${layer} ${deps_text}\n")
    zelq_manifest_records(text source ${layer} ${sources})
    zelq_manifest_records(text header ${layer} ${headers})
  endforeach()
  foreach(client ${clients})
    get_target_property(link_items ${client} LINK_LIBRARIES)
    zelq_linked_layers(links ${link_items})
    get_target_property(source_dir ${client} SOURCE_DIR)
    get_target_property(source_items ${client} SOURCES)
    zelq_manifest_paths(sources BASE ${source_dir} ${source_items})
    string(REPLACE ";" " " links_text "${links}")
    string(APPEND text "client ${client}\nlinks ${client} ${links_text}\n")
    zelq_manifest_records(text clientsource ${client} ${sources})
  endforeach()
  file(GENERATE OUTPUT ${ZELQ_LAYER_MANIFEST} CONTENT "${text}")
endfunction()
