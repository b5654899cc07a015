list(APPEND DATALIB_SOURCES
  tables/DvColumn.cpp
  tables/DvTable.cpp
  tables/DvSortedIndexList.cpp
  tables/DvTableOps.cpp
  tables/DvRowInfo.cpp)
