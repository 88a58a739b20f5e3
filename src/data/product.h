#pragma once

// The program's own name and version, as the title bar and the support dialog show them.
namespace product {

inline constexpr char16_t name[] = u"体检卡收费管理系统";
inline constexpr char version[] = "1.0.0";

} // namespace product
