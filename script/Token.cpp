#include "script/Token.h"

// Placeholder bodies so the library links while the scanner is written.
Token::Token(const char*) {}
Token::Token(const char*, int32_t, const KeywordEntry*) {}
Token::~Token() {}
int32_t Token::Next() { return type; }
int Token::Match(int32_t) { return 0; }
int Token::ExpectKeywordInt(int32_t, int32_t*) { return 0; }
int Token::ExpectKeywordDouble(int32_t, double*) { return 0; }
int Token::ExpectOpenBrace() { return 0; }
int Token::ExpectCloseBrace() { return 0; }
int Token::IsCloseBrace() { return 0; }
void Token::GetString(char* destination, std::size_t destinationSize) { if (destinationSize) destination[0] = '\0'; }
void Token::GetInt(int32_t*) {}
void Token::GetDouble(double*) {}
POINT Token::GetPoint() { return POINT{-1, -1}; }
const char* Token::ErrorPrefix() { return errorPrefix; }
