// A collection: a list of persistent items that a component owns and stores
// with itself, each item with published properties of its own. The form
// text writes it as an item list (see form_text.h).
#pragma once

#include <cstdint>
#include <memory>

#include <rtfreport/platform/component.h>

namespace rtfreport {

class TCollection {
 public:
  virtual ~TCollection() = default;

  virtual int32_t Count() const = 0;
  // Raises Exception "List index out of bounds (I)" outside 0..Count-1.
  virtual TPersistent& Items(int32_t Index) const = 0;
  // A new item with the defaults, at the end.
  virtual TPersistent& Add() = 0;
  // An empty collection of the same item class that belongs to nothing.
  // A reader builds the items it reads there, setters and their checks
  // included, and only a complete list replaces the items: a text that
  // fails half way changes nothing.
  virtual std::unique_ptr<TCollection> CreateEmpty() const = 0;
  // Replaces the items with copies of Source's items; Source is a
  // collection of the same kind (one made by CreateEmpty).
  virtual void Assign(const TCollection& Source) = 0;
};

}  // namespace rtfreport
