#pragma once

#include "compilers/CompileIntermediates.h"
#include "compilers/CompileOutput.h"

#include <QHash>
#include <QString>
#include <QVariant>

/// Processing step shared by the reference validators: fills `output` from a
/// validator run according to its exit code. `optionValues` are the options
/// of the request ("asSpirv" asks for the human-readable SPIR-V listing). The
/// result's exit code, process result, cycles and profile rows are not set.
void khronosReferenceProcessOutput(const QHash<QString, QVariant>& optionValues,
                                   const CompileIntermediates& intermediates, CompileOutput* output);

/// Whether a validator run counts as a successful compile: only exit code 0
/// does (1 is a refused command line, 2 a compile error, higher a link or
/// set-up failure).
bool khronosReferenceSucceeded(const CompileIntermediates& intermediates);

/// The validator's word for a stage ("vert", "frag", ..., "frame"), empty for
/// a kind it is not asked to compile.
QString khronosStageWord(int kind);
