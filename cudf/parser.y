/* Grammar of CUDF documents: optional preamble, package stanzas, request. */
%define parse.error verbose
%define api.token.prefix {TOK_}
%define api.pure full
%define api.push-pull push
%parse-param {GrammarRun& run}

%code requires {
#include "package/name.h"
class GrammarRun;
}

%code {
#include <cstring>
#include <iostream>

#include "cudf/lexer.h"
#include "cudf/parser.h"

#define YYMAXDEPTH 10000

void yyerror(GrammarRun& run, const char* message);

using namespace version_operators;
}

%union {
  char* text;             /* owned by whoever takes it */
  const char* number;     /* the lexer's: valid while the next few numbers are read */
  const NameData* name;   /* interned by the lexer */
  unsigned long index;
  int boolean;
}

%token <name> PACKAGE_NAME
%token <text> ARBITRARY_STRING
%token <name> IDENTIFIER
%token <number> NUMBER
%token PREAMBLE PACKAGE PROPERTY DEPENDS VERSION NEW_LINE COMMA EQUALS NOT_EQUALS
%token GREATER_EQUALS GREATER LESS_EQUALS LESS KEEP
%token REQUEST OPEN_SQUARE CLOSE_SQUARE COLON CONFLICTS INSTALLED PROVIDES INSTALL REMOVE
%token UPGRADE PIPE KEEP_NONE_TOKEN KEEP_VERSION_TOKEN KEEP_PACKAGE_TOKEN
%token KEEP_FEATURE_TOKEN TRUE_BANG FALSE_BANG BOOL_TRUE BOOL_FALSE RECOMMENDS
%token <text> STRING_VALUE
%token <index> SIZE_DEF ATTR_DEF

%type <text> attr_value
%type <boolean> boolean_value

%destructor { delete[] $$; } <text>

%%

input
  : preamble packages new_lines { run.actions.close_universe(); }
    request { run.actions.close_input(); run.request_complete = true; } new_lines
  ;

preamble
  : %empty
  | PREAMBLE break_line
  ;

packages
  : %empty
  | packages new_lines package
  ;

package
  : PACKAGE package_name { run.actions.start_package(); } break_line package_descriptions
      { run.actions.close_package(); }
  ;

package_descriptions
  : %empty
  | package_descriptions package_description
  ;

package_description
  : VERSION NUMBER break_line
      { run.actions.action_version($2); run.actions.end_processed_package_version(); }
  | PROVIDES feature_list break_line { run.actions.package_provides(); }
  | CONFLICTS package_versions_list break_line { run.actions.package_conflicts(); }
  | DEPENDS package_cnf break_line { run.actions.package_depends(); }
  | KEEP keep_value break_line { run.actions.package_keep(); }
  | RECOMMENDS package_cnf break_line { run.actions.package_recommends(); }
  | INSTALLED boolean_value break_line { run.actions.package_installed($2 != 0); }
  | SIZE_DEF NUMBER break_line { run.actions.action_size($1, $2); }
  | ATTR_DEF attr_value break_line { run.actions.package_attr($1, $2); }
  ;

attr_value
  : PACKAGE_NAME { $$ = text_of($1); }
  | IDENTIFIER { $$ = text_of($1); }
  | NUMBER { $$ = Lexer::mkstring($1, static_cast<unsigned>(std::strlen($1))); }
  | ARBITRARY_STRING
  ;

package_cnf
  : TRUE_BANG { run.actions.action_CNF_true(); }
  | FALSE_BANG { run.actions.action_CNF_false(); }
  | conjunction_plus
  ;

package_versions_list
  : %empty { run.actions.versions_list.clear(); }
  | package_versions_list_plus
  ;

package_versions_list_plus
  : package_versions
      { run.actions.versions_list.clear(); run.actions.versions_list.push_back(run.actions.current_versions); }
  | package_versions_list_plus COMMA package_versions
      { run.actions.versions_list.push_back(run.actions.current_versions); }
  ;

conjunction_plus
  : disjunction_plus { run.actions.action_first_disjunction(); }
  | conjunction_plus COMMA disjunction_plus { run.actions.action_next_disjunction(); }
  ;

disjunction_plus
  : package_versions { run.actions.action_first_literal(); }
  | disjunction_plus PIPE package_versions { run.actions.action_next_literal(); }
  ;

package_versions
  : package_name version_specification
      {
        Parser& p = run.actions;
        p.current_versions = PackageVersions(p.current_name, p.current_op,
                                             p.current_op != NONE ? p.version_value : 0);
      }
  ;

version_specification
  : %empty { run.actions.current_op = NONE; }
  | operator NUMBER { run.actions.action_version($2); }
  ;

operator
  : EQUALS { run.actions.current_op = EQUAL; }
  | NOT_EQUALS { run.actions.current_op = NOT_EQUAL; }
  | GREATER_EQUALS { run.actions.current_op = GREATER_EQUAL; }
  | GREATER { run.actions.current_op = version_operators::GREATER; }
  | LESS_EQUALS { run.actions.current_op = LESS_EQUAL; }
  | LESS { run.actions.current_op = version_operators::LESS; }
  ;

request
  : REQUEST break_line request_descriptions
  ;

request_descriptions
  : %empty
  | request_descriptions request_description
  ;

request_description
  : INSTALL package_versions_list break_line { run.actions.request_install(); }
  | REMOVE package_versions_list break_line { run.actions.request_remove(); }
  | UPGRADE package_versions_list break_line { run.actions.upgrade(); }
  ;

package_name
  : PACKAGE_NAME { run.actions.current_name = Name($1); }
  | IDENTIFIER { run.actions.current_name = Name($1); }
  | NUMBER { run.actions.action_package_name($1); }
  ;

feature_list
  : %empty { run.actions.feature_list.clear(); }
  | feature_list_plus
  ;

feature_list_plus
  : feature { run.actions.feature_list.clear(); run.actions.feature_list.push_back(run.actions.current_feature); }
  | feature_list_plus COMMA feature { run.actions.feature_list.push_back(run.actions.current_feature); }
  ;

feature
  : package_name feature_version
      {
        Parser& p = run.actions;
        p.current_feature = PackageVersion(p.current_name, p.current_op != NONE ? p.version_value : 0);
      }
  ;

feature_version
  : %empty { run.actions.current_op = NONE; }
  | EQUALS NUMBER { run.actions.current_op = EQUAL; run.actions.action_version($2); }
  ;

boolean_value
  : BOOL_TRUE { $$ = 1; }
  | BOOL_FALSE { $$ = 0; }
  ;

keep_value
  : KEEP_NONE_TOKEN { run.actions.keep_value = KEEP_NONE; }
  | KEEP_VERSION_TOKEN { run.actions.keep_value = KEEP_VERSION; }
  | KEEP_PACKAGE_TOKEN { run.actions.keep_value = KEEP_PACKAGE; }
  | KEEP_FEATURE_TOKEN { run.actions.keep_value = KEEP_FEATURE; }
  ;

break_line
  : NEW_LINE
  | YYEOF
  ;

new_lines
  : %empty
  | new_lines NEW_LINE
  ;

%%

void yyerror(GrammarRun& run, const char* message) { run.syntax_error(message); }
