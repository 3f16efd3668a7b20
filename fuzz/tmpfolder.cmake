# The replays' temporary folder: made empty before they run (MODE make), and
# found without a folder of ours after they all ran (MODE check), as each
# replay must remove what it made there. (Qt keeps its runtime folder
# there, made once and used again by every run.)
if(MODE STREQUAL "make")
  file(REMOVE_RECURSE "${FOLDER}")
  file(MAKE_DIRECTORY "${FOLDER}")
else()
  file(GLOB left "${FOLDER}/fenwold-*")
  if(left)
    message(FATAL_ERROR "Left behind by the replays: ${left}")
  endif()
endif()
