list(APPEND DATALIB_SOURCES
  core/DvError.cpp
  core/DvLists.cpp
  core/DvName.cpp
  core/DvQuarkTable.cpp
  core/DvTextUtil.cpp)
