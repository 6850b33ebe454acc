// http.cpp
