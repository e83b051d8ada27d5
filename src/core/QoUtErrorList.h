// How a module declares its error codes: once, in one list that makes both its constants and
// its rows of the error catalogue.
//
// A module's list header holds one macro, QO_ERRORS_<MODULE>(X), with one row a code:
//     X(constant name, value, "the reason a user reads")
// where <MODULE> is the catalogue's module name in capitals (QO_ERRORS_DATETEXT for
// DateText) and the value is a decimal number, negative for the codes that are -1 and the
// like read as unsigned. The header then makes the constants with QO_ERR_CONSTANTS. The build
// reads the same lists into the catalogue's table (cmake/PyxErrorRows.cmake), so that the
// core holds every module's rows without including the modules' headers. A reason is a plain
// text: no double quote, backslash or semicolon.
#pragma once
// Only macros, and no include: the core's own list is included by core/QoTypes.h, which a
// list header includes first for QoErr.

#define QO_ERR_CONSTANT(name, value, text) inline constexpr QoErr name = static_cast<QoErr>(value);
#define QO_ERR_CONSTANTS(LIST) LIST(QO_ERR_CONSTANT)
