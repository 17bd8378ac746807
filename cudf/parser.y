/* Grammar of CUDF documents: optional preamble, package stanzas, request. */
%define parse.error verbose
%define api.token.prefix {TOK_}

%code requires {
#include "package/name.h"
}

%code {
#include <cstring>
#include <iostream>

#include "cudf/lexer.h"
#include "cudf/parser.h"

#define YYMAXDEPTH 10000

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
  : preamble packages new_lines { parser_->close_universe(); }
    request { parser_->close_input(); } new_lines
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
  : PACKAGE package_name { parser_->start_package(); } break_line package_descriptions
      { parser_->close_package(); }
  ;

package_descriptions
  : %empty
  | package_descriptions package_description
  ;

package_description
  : VERSION NUMBER break_line
      { parser_->action_version($2); parser_->end_processed_package_version(); }
  | PROVIDES feature_list break_line { parser_->package_provides(); }
  | CONFLICTS package_versions_list break_line { parser_->package_conflicts(); }
  | DEPENDS package_cnf break_line { parser_->package_depends(); }
  | KEEP keep_value break_line { parser_->package_keep(); }
  | RECOMMENDS package_cnf break_line { parser_->package_recommends(); }
  | INSTALLED boolean_value break_line { parser_->package_installed($2 != 0); }
  | SIZE_DEF NUMBER break_line { parser_->action_size($1, $2); }
  | ATTR_DEF attr_value break_line { parser_->package_attr($1, $2); }
  ;

attr_value
  : PACKAGE_NAME { $$ = text_of($1); }
  | IDENTIFIER { $$ = text_of($1); }
  | NUMBER { $$ = Lexer::mkstring($1, static_cast<unsigned>(std::strlen($1))); }
  | ARBITRARY_STRING
  ;

package_cnf
  : TRUE_BANG { parser_->action_CNF_true(); }
  | FALSE_BANG { parser_->action_CNF_false(); }
  | conjunction_plus
  ;

package_versions_list
  : %empty { parser_->versions_list.clear(); }
  | package_versions_list_plus
  ;

package_versions_list_plus
  : package_versions
      { parser_->versions_list.clear(); parser_->versions_list.push_back(parser_->current_versions); }
  | package_versions_list_plus COMMA package_versions
      { parser_->versions_list.push_back(parser_->current_versions); }
  ;

conjunction_plus
  : disjunction_plus { parser_->action_first_disjunction(); }
  | conjunction_plus COMMA disjunction_plus { parser_->action_next_disjunction(); }
  ;

disjunction_plus
  : package_versions { parser_->action_first_literal(); }
  | disjunction_plus PIPE package_versions { parser_->action_next_literal(); }
  ;

package_versions
  : package_name version_specification
      {
        Parser& p = *parser_;
        p.current_versions = PackageVersions(p.current_name, p.current_op,
                                             p.current_op != NONE ? p.version_value : 0);
      }
  ;

version_specification
  : %empty { parser_->current_op = NONE; }
  | operator NUMBER { parser_->action_version($2); }
  ;

operator
  : EQUALS { parser_->current_op = EQUAL; }
  | NOT_EQUALS { parser_->current_op = NOT_EQUAL; }
  | GREATER_EQUALS { parser_->current_op = GREATER_EQUAL; }
  | GREATER { parser_->current_op = version_operators::GREATER; }
  | LESS_EQUALS { parser_->current_op = LESS_EQUAL; }
  | LESS { parser_->current_op = version_operators::LESS; }
  ;

request
  : REQUEST break_line request_descriptions
  ;

request_descriptions
  : %empty
  | request_descriptions request_description
  ;

request_description
  : INSTALL package_versions_list break_line { parser_->request_install(); }
  | REMOVE package_versions_list break_line { parser_->request_remove(); }
  | UPGRADE package_versions_list break_line { parser_->upgrade(); }
  ;

package_name
  : PACKAGE_NAME { parser_->current_name = Name($1); }
  | IDENTIFIER { parser_->current_name = Name($1); }
  | NUMBER { parser_->action_package_name($1); }
  ;

feature_list
  : %empty { parser_->feature_list.clear(); }
  | feature_list_plus
  ;

feature_list_plus
  : feature { parser_->feature_list.clear(); parser_->feature_list.push_back(parser_->current_feature); }
  | feature_list_plus COMMA feature { parser_->feature_list.push_back(parser_->current_feature); }
  ;

feature
  : package_name feature_version
      {
        Parser& p = *parser_;
        p.current_feature = PackageVersion(p.current_name, p.current_op != NONE ? p.version_value : 0);
      }
  ;

feature_version
  : %empty { parser_->current_op = NONE; }
  | EQUALS NUMBER { parser_->current_op = EQUAL; parser_->action_version($2); }
  ;

boolean_value
  : BOOL_TRUE { $$ = 1; }
  | BOOL_FALSE { $$ = 0; }
  ;

keep_value
  : KEEP_NONE_TOKEN { parser_->keep_value = KEEP_NONE; }
  | KEEP_VERSION_TOKEN { parser_->keep_value = KEEP_VERSION; }
  | KEEP_PACKAGE_TOKEN { parser_->keep_value = KEEP_PACKAGE; }
  | KEEP_FEATURE_TOKEN { parser_->keep_value = KEEP_FEATURE; }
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

void yyerror(const char* message) {
  std::cout << "ERROR(PARSER): " << get_current_line() << ": " << message << std::endl;
  // also where a caller that keeps only standard error looks
  std::cerr << "line " << get_current_line() << ": " << message << std::endl;
}
