// store.cpp
