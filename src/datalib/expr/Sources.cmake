list(APPEND DATALIB_SOURCES
  expr/DvArithExp.cpp
  expr/DvCompareExp.cpp
  expr/DvConvertExp.cpp
  expr/DvExp.cpp
  expr/DvExpTraverser.cpp
  expr/DvLogicExp.cpp
  expr/DvUnaryExp.cpp)
