list(APPEND DATALIB_SOURCES
  io/DvBinaryFile.cpp
  io/DvDataSink.cpp
  io/DvTableReader.cpp
  io/DvTextInput.cpp
  io/DvTextSinks.cpp)
