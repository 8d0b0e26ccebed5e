#ifndef TEXT_CP932_TABLE_H
#define TEXT_CP932_TABLE_H

// The generated table behind cp932.h (cp932_table.cpp, made by make_cp932.cpp).

#include <cstdint>

namespace talvenrode::text {

extern const std::int8_t kCp932RowOf[256];
extern const int kCp932RowCount;
extern const std::uint16_t kCp932Rows[][188];

}  // namespace talvenrode::text

#endif  // TEXT_CP932_TABLE_H
