// verifier.cpp
