#include "maxsat/relax_bound.h"

#include <cstdint>

#include "clauses/clause_set.h"
#include "encodings/pb_encodings.h"

void RelaxBound::replace(Weight k) {
  remove();
  add(k);
}

void RelaxBound::replace_at_cost() {
  if (!engine.bounded) engine.end_lower_bound_phase();
  engine.bounded = true;
  replace(engine.cost - engine.removed_cost);
}

void RelaxBound::remove() { engine.remove_clauses(constraint); }

void RelaxBound::add(Weight k) {
  if (!engine.weighted) {
    extend_counter();
    // At most k true: the counter's output "at least k + 1" is false.
    if (k >= 0 && static_cast<size_t>(k) < counter.size())
      engine.add_removable(std::vector<sat::Clause*>{new sat::Clause{sat::mkLit(
                               static_cast<uint64_t>(counter[static_cast<size_t>(k)]), true)}},
                           constraint);
    else if (k < 0)
      engine.add_removable(std::vector<sat::Clause*>{new sat::Clause{}}, constraint);
    return;
  }
  // The bound may take each shared core that is a choice to have a true
  // relaxation variable: its diagram is then as wide as the cost above the
  // shares. The diagram grows with the cost and with the relaxation
  // variables instead of being built again: its node clauses stay (they go
  // when the diagram outgrows its limit and starts again), the unit on the
  // root of the cost in force is what is replaced.
  std::vector<std::vector<int64_t>> nodes;
  DiagramBound::Root root;
  int64_t root_literal = 0;
  if (k >= 0 && current_diagram().extend(engine.id_manager, k, nodes, root, root_literal)) {
    std::vector<sat::Clause*> clauses;
    for (const std::vector<int64_t>& c : nodes)
      clauses.push_back(new sat::Clause(sat::clause_from_signed(c)));
    engine.add_removable(clauses, diagram_nodes);
    if (root == DiagramBound::Root::never)
      engine.add_removable(std::vector<sat::Clause*>{new sat::Clause{}}, constraint);
    else if (root == DiagramBound::Root::literal)
      engine.add_removable(
          std::vector<sat::Clause*>{new sat::Clause{sat::from_signed(root_literal)}}, constraint);
    return;
  }
  drop_diagram();  // past its size limit: the adder network, built for this cost
  if (engine.terms_stale) make_terms();
  BasicClauseSet scratch;
  std::vector<long long> lits(term_lits.begin(), term_lits.end());
  std::vector<Weight> ws = term_weights;
  encode_atmost_pb(engine.id_manager, scratch, lits, ws, k, term_choice, node_limit);
  ++adders;
  engine.add_removable(scratch, constraint);
  scratch.clear_direct();
}

// The terms made again from the shared cores and the relaxed clauses.
void RelaxBound::make_terms() {
  term_lits.clear();
  term_weights.clear();
  term_choice.clear();
  auto term = [&](int64_t lit, Weight weight, int32_t choice) {
    term_lits.push_back(lit);
    term_weights.push_back(weight);
    term_choice.push_back(choice);
  };
  const auto& cores = engine.shared_cores;
  const auto& state = engine.soft_state;
  for (size_t j = 0; j < cores.size(); ++j)
    for (uint64_t c : cores[j].clauses)
      if (state[c].relax_var != 0)
        term(state[c].relax_var, cores[j].share, cores[j].choice ? static_cast<int32_t>(j) : -1);
  for (size_t c = 0; c < state.size(); ++c)
    if (state[c].relax_var != 0 && state[c].residual > 0)
      term(state[c].relax_var, state[c].residual, -1);
  engine.terms_stale = false;
}

// The diagram over the current relaxation variables: the variables relaxed
// since go in front of the diagram, whose nodes keep their meaning.
void RelaxBound::drop_diagram() {
  diagram.reset();
  engine.remove_clauses(diagram_nodes);
}

// A change of the shared cores makes the diagram again; clauses relaxed
// outside them only add terms in front of it.
DiagramBound& RelaxBound::current_diagram() {
  if (engine.terms_stale) {
    drop_diagram();
    make_terms();
  }
  if (!diagram) {
    diagram = std::make_unique<DiagramBound>(term_lits, term_weights, term_choice, node_limit);
    overflow_k = WEIGHT_MAX;
  } else if (diagram->size() < term_lits.size()) {
    const auto from = static_cast<std::ptrdiff_t>(diagram->size());
    diagram->add_front(std::vector<int64_t>(term_lits.begin() + from, term_lits.end()),
                       std::vector<Weight>(term_weights.begin() + from, term_weights.end()),
                       std::vector<int32_t>(term_choice.begin() + from, term_choice.end()));
    overflow_k = WEIGHT_MAX;
  }
  return *diagram;
}

bool RelaxBound::fits(Weight k) {
  if (k >= overflow_k) return false;  // a lower bound already did not fit
  if (current_diagram().fits(k)) return true;
  drop_diagram();  // what the failed build made is of no use
  current_diagram();
  overflow_k = k;
  return false;
}

// The counter grows with the relaxation variables instead of being built
// again: the new ones get a counter of their own, merged with the old one.
// Its clauses stay for good; only the bound on its outputs is replaced.
void RelaxBound::extend_counter() {
  const std::vector<int64_t>& relax_vars = engine.relax_vars;
  if (counted == relax_vars.size()) return;
  std::vector<int64_t> fresh = engine.count_range(relax_vars, counted, relax_vars.size());
  counter = counter.empty() ? std::move(fresh) : engine.count(counter, fresh);
  counted = relax_vars.size();
}

// A clause relaxed outside the shared cores adds a term in front of the
// bound; one in a shared core changes the cores' terms.
void RelaxBound::on_relaxed(uint64_t c, uint64_t r) {
  if (!engine.soft_state[c].cores.empty()) {
    engine.terms_stale = true;  // its shares join their cores
  } else if (!engine.terms_stale) {
    term_lits.push_back(static_cast<int64_t>(r));
    term_weights.push_back(engine.weights[c]);
    term_choice.push_back(-1);
  }
}
