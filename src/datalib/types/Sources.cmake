list(APPEND DATALIB_SOURCES
  types/DvDataType.cpp
  types/DvFormat.cpp
  types/DvIntType.cpp
  types/DvRealTypes.cpp
  types/DvDateTimeType.cpp
  types/DvStringTypes.cpp
  types/DvFixedStringType.cpp
  types/DvVectorTypes.cpp
  types/DvKeyIndexType.cpp)
