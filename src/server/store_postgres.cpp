// store_postgres.cpp
