list(APPEND DATALIB_SOURCES
  hierarchy/DvHierarchy.cpp
  hierarchy/DvPath.cpp
  hierarchy/DvTableSearch.cpp)
