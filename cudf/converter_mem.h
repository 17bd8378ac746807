// The universe builder: one unit per stanza handed to the encoder, the request
// lines too, and the caller's steps once the request stanza is complete.
#pragma once

#include <functional>

#include "cudf/unit_builder.h"
#include "encoder/encoder.h"
#include "package/name.h"

class ConverterMem : public UnitBuilder {
 public:
  ConverterMem(SolverWrapper<void*>& solver, IDManager& ids) : encoder(solver, ids) {}

  Encoder* get_encoder() { return &encoder; }

  // Run when the request stanza is complete, from inside the reading: the
  // answer does not wait for the end of the input, which a writer may hold
  // open until it has the answer.
  std::function<void()> on_request_complete;

  void close_universe() override {}
  // Reading is over: what only served it goes before the encoding and the
  // solving need memory.
  void close_input() override {
    release_reading_tables();
    global_names().release_index();
    if (on_request_complete) on_request_complete();
  }
  void request_install() override { encoder.add_install(versions_list); }
  void request_remove() override { encoder.add_remove(versions_list); }
  void upgrade() override { encoder.add_upgrade(versions_list); }

 protected:
  void take_unit(InstallableUnit* unit) override { encoder.add_unit(unit); }

 private:
  Encoder encoder;
};
