// net_common.cpp: what both sides of the network share.
#include "net/net.h"

// Copies letters, digits and the four marks - _ . ~ as they are and writes every other byte as %
// plus two upper-case hex digits, keeping one byte for the NUL; "a b" needs "a%20b" plus NUL, so
// size 6 fits and size 5 fails with out emptied.
bool net_query_escape(const char* text, char* out, uint32_t size) {
    static const char HEX[] = "0123456789ABCDEF";
    uint32_t o = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; p++) {
        const unsigned char c = *p;
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                           (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.' || c == '~';
        const uint32_t need = plain ? 1 : 3;
        if (o + need >= size) {
            if (size) out[0] = '\0';
            return false;
        }
        if (plain) {
            out[o++] = char(c);
        } else {
            out[o++] = '%';
            out[o++] = HEX[c >> 4];
            out[o++] = HEX[c & 15];
        }
    }
    if (size == 0) return false;
    out[o] = '\0';
    return true;
}
