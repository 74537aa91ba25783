// A binary record's field table: where each field lies in the record's bytes
// (offset, width) and which member of the record's struct holds it. A
// record's encode, decode and layout constants all come from its one table,
// and the compiler checks the table: the widths fit the members' types and no
// two fields overlap. Integers are little-endian two's complement.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>

#include "platform/record_file.h"
#include "shared/bytes.h"

enum class TextForm {
  kFixed,           // `width` bytes as they stand; written cut or blank-padded
  kLengthPrefixed,  // a length byte, then the characters; see RecordField
};

template <class Record>
struct RecordField {
  using Member = std::variant<std::string Record::*, int8_t Record::*, int16_t Record::*,
                              uint16_t Record::*, int32_t Record::*>;
  size_t offset;
  size_t width;
  Member member;
  // Text fields only. A length-prefixed text is written with at most
  // `width` - 1 characters; its length byte is believed on reading up to the
  // end of the record, whatever `width` says, as the writer of the record may
  // reserve more than this table does.
  TextForm textForm = TextForm::kFixed;
};

template <class Record, size_t N>
using FieldTable = std::array<RecordField<Record>, N>;

// The width a member's type takes in a record; 0 for text, whose width the
// table gives.
template <class Record>
constexpr size_t TypeWidth(const typename RecordField<Record>::Member& member) {
  switch (member.index()) {
    case 1:
      return 1;
    case 2:
    case 3:
      return 2;
    case 4:
      return 4;
    default:
      return 0;
  }
}

// The bytes the table covers: the end of its last field.
template <class Record, size_t N>
constexpr size_t TableEnd(const FieldTable<Record, N>& table) {
  size_t end = 0;
  for (const RecordField<Record>& field : table)
    end = field.offset + field.width > end ? field.offset + field.width : end;
  return end;
}

// True when every integer field has its type's width, every text field a
// width, and fields follow each other in offset order without overlapping.
template <class Record, size_t N>
constexpr bool TableIsSound(const FieldTable<Record, N>& table) {
  size_t next = 0;
  for (const RecordField<Record>& field : table) {
    const size_t typeWidth = TypeWidth<Record>(field.member);
    if (typeWidth != 0 ? field.width != typeWidth : field.width == 0) return false;
    if (typeWidth != 0 && field.textForm != TextForm::kFixed) return false;
    if (field.offset < next) return false;
    next = field.offset + field.width;
  }
  return true;
}

// True when the fields tile bytes 0 to `size` with no gap: a record whose
// every byte is a field.
template <class Record, size_t N>
constexpr bool TableFillsRecord(const FieldTable<Record, N>& table, size_t size) {
  size_t next = 0;
  for (const RecordField<Record>& field : table) {
    if (field.offset != next) return false;
    next += field.width;
  }
  return next == size;
}

// The table's entry for one member.
template <class Record, size_t N, class T>
constexpr const RecordField<Record>& FieldOf(const FieldTable<Record, N>& table,
                                             T Record::*member) {
  for (const RecordField<Record>& field : table) {
    if (std::holds_alternative<T Record::*>(field.member) &&
        std::get<T Record::*>(field.member) == member)
      return field;
  }
  throw "the member has no field in the table";  // a compile error where constexpr
}

// One field of `bytes` (a whole record) into its member of `record`.
template <class Record>
void DecodeField(const RecordField<Record>& field, const Bytes& bytes, Record& record) {
  std::visit(
      [&](auto member) {
        using T = std::remove_reference_t<decltype(record.*member)>;
        if constexpr (std::is_same_v<T, std::string>) {
          if (field.textForm == TextForm::kLengthPrefixed) {
            const size_t room = bytes.size() - field.offset - 1;
            const size_t length = bytes[field.offset] < room ? bytes[field.offset] : room;
            record.*member = GetText(bytes, field.offset + 1, length);
          } else {
            record.*member = GetText(bytes, field.offset, field.width);
          }
        } else if constexpr (std::is_same_v<T, int8_t>) {
          record.*member = static_cast<int8_t>(bytes[field.offset]);
        } else if constexpr (std::is_same_v<T, int16_t>) {
          record.*member = GetInt16(bytes, field.offset);
        } else if constexpr (std::is_same_v<T, uint16_t>) {
          record.*member = GetUint16(bytes, field.offset);
        } else {
          record.*member = GetInt32(bytes, field.offset);
        }
      },
      field.member);
}

// One member of `record` into its field of `bytes`; no other byte changes.
template <class Record>
void EncodeField(const RecordField<Record>& field, const Record& record, Bytes& bytes) {
  std::visit(
      [&](auto member) {
        using T = std::remove_cvref_t<decltype(record.*member)>;
        const T& value = record.*member;
        if constexpr (std::is_same_v<T, std::string>) {
          if (field.textForm == TextForm::kLengthPrefixed) {
            const size_t length = value.size() < field.width - 1 ? value.size() : field.width - 1;
            bytes[field.offset] = static_cast<uint8_t>(length);
            for (size_t i = 0; i < length; ++i)
              bytes[field.offset + 1 + i] = static_cast<uint8_t>(value[i]);
          } else {
            PutText(bytes, field.offset, field.width, value);
          }
        } else if constexpr (std::is_same_v<T, int8_t>) {
          bytes[field.offset] = static_cast<uint8_t>(value);
        } else if constexpr (std::is_same_v<T, int16_t>) {
          PutInt16(bytes, field.offset, value);
        } else if constexpr (std::is_same_v<T, uint16_t>) {
          PutInt16(bytes, field.offset, static_cast<int16_t>(value));
        } else {
          PutInt32(bytes, field.offset, value);
        }
      },
      field.member);
}

// A whole record from its bytes (at least the table's end of them).
template <class Record, size_t N>
Record DecodeRecord(const FieldTable<Record, N>& table, const Bytes& bytes) {
  Record record;
  for (const RecordField<Record>& field : table) DecodeField(field, bytes, record);
  return record;
}

// A whole record's bytes: `size` bytes, zero where no field lies.
template <class Record, size_t N>
Bytes EncodeRecord(const FieldTable<Record, N>& table, const Record& record, size_t size) {
  Bytes bytes(size, 0);
  for (const RecordField<Record>& field : table) EncodeField(field, record, bytes);
  return bytes;
}
