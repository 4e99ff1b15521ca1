#pragma once
// A member function pointer kept as a comparable value: the reflection table records one for each
// operation, so that a delayed call or routine named through the member (`invoke(&RocketFire::TineOn,
// 0.08f)`) finds the operation it stands for without its name.

#include <array>
#include <cstring>
#include <type_traits>
#include <typeinfo>

namespace rw::detail {

struct MemberKey {
    /// The member pointer's type; null for an operation that has no member (a class-wide one).
    const std::type_info* type = nullptr;
    /// The pointer's bytes, zero past its size. Two pointers of one type are equal when these are.
    std::array<unsigned char, 3 * sizeof(void*)> bytes{};

    friend bool operator==(const MemberKey& a, const MemberKey& b) {
        return a.type != nullptr && b.type != nullptr && *a.type == *b.type && a.bytes == b.bytes;
    }
};

template <class M>
MemberKey member_key(M member) {
    static_assert(std::is_member_function_pointer_v<M>);
    static_assert(sizeof(M) <= sizeof(MemberKey::bytes), "a member pointer this wide needs a wider key");
    MemberKey key;
    key.type = &typeid(M);
    std::memcpy(key.bytes.data(), &member, sizeof(M));
    return key;
}

}  // namespace rw::detail
