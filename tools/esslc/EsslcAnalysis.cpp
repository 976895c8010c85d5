/*
 * Parses a shader with glslang and walks the resulting tree to estimate what it costs on a
 * four-wide unit. analyseShader runs the front end and, when parsing succeeds, hands the tree to
 * CCostTraverser, whose visit methods pick a unit and cycle count for each costed node and pass
 * them to emit. There the instruction list, the per-line map and the running totals grow together
 * in one shared result. Temporaries and inputs are gathered in sets and become counts only when
 * finish is called, so it has to follow the traversal.
 */
#include "EsslcAnalysis.h"

#include <glslang/Include/intermediate.h>
#include <glslang/MachineIndependent/localintermediate.h>
#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>

#include <set>
#include <sstream>

using namespace glslang;

namespace
{

int componentCount(const TType& type)
{
    // Matrices are tested first, so an array of matrices counts as a single matrix: mat3 gives 9.
    if (type.isMatrix())
        return type.getMatrixCols() * type.getMatrixRows();
    // Structs and other arrays count as one four-wide value whatever their real size, which makes
    // them one cycle in simdCycles.
    if (type.isStruct() || type.isArray())
        return 4;
    return type.getVectorSize() > 0 ? type.getVectorSize() : 1;
}

// Cycles of a four-wide unit for a value of this type.
int simdCycles(const TType& type)
{
    const int components = componentCount(type);
    // Rounds up to whole groups of four: a vec3 takes 1 cycle, a mat3 (9 + 3) / 4 = 3 and a mat4
    // 4.
    return components <= 4 ? 1 : (components + 3) / 4;
}

// Appends the size to the basic type's name, so a vec4 reads "float4" and a mat4 "mat4x4". Array
// dimensions are not shown.
std::string typeText(const TType& type)
{
    if (type.getBasicType() == EbtVoid)
        return "void";
    std::string text = type.getBasicString();
    if (type.isMatrix())
        text = "mat" + std::to_string(type.getMatrixCols()) + "x" + std::to_string(type.getMatrixRows());
    else if (type.isVector())
        text += std::to_string(type.getVectorSize());
    return text;
}

// Operators charged to the "sfu" unit by emitCall, where the cost grows with each component
// instead of each group of four.
bool isSpecialFunction(TOperator op)
{
    switch (op)
    {
    case EOpSin:
    case EOpCos:
    case EOpTan:
    case EOpAsin:
    case EOpAcos:
    case EOpAtan:
    case EOpSinh:
    case EOpCosh:
    case EOpTanh:
    case EOpAsinh:
    case EOpAcosh:
    case EOpAtanh:
    case EOpPow:
    case EOpExp:
    case EOpLog:
    case EOpExp2:
    case EOpLog2:
    case EOpSqrt:
    case EOpInverseSqrt:
        return true;
    default:
        return false;
    }
}

// Gives the short mnemonic for the listing, with related operators sharing one. A null result is
// allowed: emit then prints "op" and the operator's number, so a new operator needs no entry here
// to be listed.
const char* operationName(TOperator op)
{
    switch (op)
    {
    case EOpAdd:
    case EOpAddAssign:
        return "add";
    case EOpSub:
    case EOpSubAssign:
        return "sub";
    case EOpMul:
    case EOpMulAssign:
    case EOpVectorTimesScalar:
    case EOpVectorTimesScalarAssign:
    case EOpMatrixTimesScalar:
    case EOpMatrixTimesScalarAssign:
        return "mul";
    case EOpVectorTimesMatrix:
    case EOpVectorTimesMatrixAssign:
    case EOpMatrixTimesVector:
        return "mulmv";
    case EOpMatrixTimesMatrix:
    case EOpMatrixTimesMatrixAssign:
        return "mulmm";
    case EOpDiv:
    case EOpDivAssign:
        return "div";
    case EOpMod:
        return "mod";
    case EOpNegative:
        return "neg";
    case EOpLogicalNot:
        return "not";
    case EOpEqual:
    case EOpNotEqual:
    case EOpVectorEqual:
    case EOpVectorNotEqual:
    case EOpLessThan:
    case EOpGreaterThan:
    case EOpLessThanEqual:
    case EOpGreaterThanEqual:
        return "cmp";
    case EOpLogicalAnd:
    case EOpLogicalOr:
    case EOpLogicalXor:
        return "logic";
    case EOpAssign:
        return "mov";
    case EOpIndexIndirect:
        return "idx";
    case EOpSin:
        return "sin";
    case EOpCos:
        return "cos";
    case EOpTan:
        return "tan";
    case EOpPow:
        return "pow";
    case EOpExp:
    case EOpExp2:
        return "exp";
    case EOpLog:
    case EOpLog2:
        return "log";
    case EOpSqrt:
        return "sqrt";
    case EOpInverseSqrt:
        return "rsq";
    case EOpDot:
        return "dot";
    case EOpCross:
        return "cross";
    case EOpNormalize:
        return "nrm";
    case EOpLength:
        return "len";
    case EOpDistance:
        return "dist";
    case EOpMin:
        return "min";
    case EOpMax:
        return "max";
    case EOpClamp:
        return "clamp";
    case EOpMix:
        return "mix";
    case EOpStep:
        return "step";
    case EOpSmoothStep:
        return "sstep";
    case EOpAbs:
        return "abs";
    case EOpFloor:
        return "floor";
    case EOpFract:
        return "fract";
    case EOpReflect:
        return "refl";
    case EOpFunctionCall:
        return "call";
    case EOpKill:
        return "kill";
    case EOpReturn:
        return "ret";
    case EOpBreak:
    case EOpContinue:
        return "jmp";
    default:
        return nullptr;
    }
}

// Relies on pre- and post-visits only. Operators are emitted on the post-visit, after their
// operands, which keeps the instruction list in evaluation order; a handler that emitted on both
// visits would charge its node twice.
class CCostTraverser : public TIntermTraverser
{
public:
    explicit CCostTraverser(SEsslcAnalysis& result) : TIntermTraverser(true, false, true), m_result(result) {}

    void visitSymbol(TIntermSymbol* symbol) override
    {
        // The sets hold symbol ids, so a variable used ten times still counts once. Inputs are
        // counted only where code refers to them, because visitAggregate skips the linker object
        // list.
        switch (symbol->getQualifier().storage)
        {
        case EvqTemporary:
            m_temporaries.insert(symbol->getId());
            break;
        case EvqVaryingIn:
            m_inputs.insert(symbol->getId());
            break;
        default:
            break;
        }
    }

    // Counts constant leaves still in the tree after parsing; a literal index such as the 2 in
    // v[2] is one of them.
    void visitConstantUnion(TIntermConstantUnion*) override { ++m_result.constants; }

    bool visitBinary(TVisit visit, TIntermBinary* node) override
    {
        if (visit != EvPostVisit)
            return true;
        const TOperator op = node->getOp();
        int cycles = simdCycles(node->getType());
        switch (op)
        {
        // Fixed indexing, swizzles and the comma only select a value, so they cost nothing. Their
        // operands have already been visited and charged.
        case EOpIndexDirect:
        case EOpIndexDirectStruct:
        case EOpVectorSwizzle:
        case EOpComma:
            return true;
        case EOpVectorTimesMatrix:
        case EOpVectorTimesMatrixAssign:
            // One cycle per matrix column, since each column yields one component of the result: a
            // vec4 times a mat4 costs 4.
            cycles = node->getRight()->getType().getMatrixCols();
            break;
        case EOpMatrixTimesVector:
            cycles = node->getLeft()->getType().getMatrixCols();
            break;
        case EOpMatrixTimesMatrix:
        case EOpMatrixTimesMatrixAssign:
            // Each column of the right matrix needs a full matrix-times-vector product, so mat4 by
            // mat4 costs 4 x 4 = 16 cycles.
            cycles = node->getLeft()->getType().getMatrixCols() * node->getRight()->getType().getMatrixCols();
            break;
        case EOpDiv:
        case EOpDivAssign:
            // Division is charged double: 2 cycles for a vec4, 8 for a mat4.
            cycles *= 2;
            break;
        default:
            break;
        }
        emit(node, op, op == EOpAssign ? "mov" : "alu", cycles);
        return true;
    }

    bool visitUnary(TVisit visit, TIntermUnary* node) override
    {
        if (visit == EvPostVisit)
            emitCall(node, node->getOp());
        return true;
    }

    bool visitAggregate(TVisit visit, TIntermAggregate* node) override
    {
        const TOperator op = node->getOp();
        if (visit == EvPreVisit)
        {
            // The list of every global object says nothing about what the code uses.
            return op != EOpLinkerObjects;
        }
        switch (op)
        {
        // Grouping nodes hold other nodes and have no cost of their own.
        case EOpNull:
        case EOpSequence:
        case EOpFunction:
        case EOpParameters:
        case EOpLinkerObjects:
        case EOpComma:
            return true;
        default:
            break;
        }
        if (node->isTexture())
        {
            // A flat 4 cycles whatever the sampler or result type; the coordinate arithmetic was
            // already emitted as separate instructions.
            emit(node, op, "tex", 4, "sample");
            if (sampledFromInput(node))
                ++m_result.plainTextureReads;
            return true;
        }
        if (op == EOpFunctionCall)
        {
            // Only the jump is charged. A function body is costed once, where the walk meets its
            // definition, however many calls refer to it.
            emit(node, op, "flow", 1);
            return true;
        }
        if (node->isConstructor())
        {
            emit(node, op, "mov", simdCycles(node->getType()), "cons");
            return true;
        }
        emitCall(node, op);
        return true;
    }

    // Walks the children itself and returns false, so that glslang does not visit them again. The
    // condition comes before the depth is raised because it runs on either path; only the two arms
    // get half weight in the average. Both arms count in full towards the worst case.
    bool visitSelection(TVisit, TIntermSelection* node) override
    {
        emit(node, EOpNull, "flow", 1, "br");
        if (node->getCondition())
            node->getCondition()->traverse(this);
        ++m_branchDepth;
        if (node->getTrueBlock())
            node->getTrueBlock()->traverse(this);
        if (node->getFalseBlock())
            node->getFalseBlock()->traverse(this);
        --m_branchDepth;
        return false;
    }

    // Charges 2 cycles for the loop, then the test, body and step once each. The number of
    // iterations plays no part in the estimate.
    bool visitLoop(TVisit, TIntermLoop* node) override
    {
        emit(node, EOpNull, "flow", 2, "loop");
        if (node->getTest())
            node->getTest()->traverse(this);
        if (node->getBody())
            node->getBody()->traverse(this);
        if (node->getTerminal())
            node->getTerminal()->traverse(this);
        return false;
    }

    bool visitBranch(TVisit visit, TIntermBranch* node) override
    {
        // Waits for the post-visit so that the expression of a return is listed before the jump.
        if (visit == EvPostVisit)
            emit(node, node->getFlowOp(), "flow", 1);
        return true;
    }

    bool visitSwitch(TVisit visit, TIntermSwitch* node) override
    {
        // Emitted before the selector and cases. The branch depth is left alone, so case bodies
        // keep full weight in the average, unlike the arms of a selection.
        if (visit == EvPreVisit)
            emit(node, EOpNull, "flow", 1, "switch");
        return true;
    }

    // Call once the traversal has ended; until then both counts are still zero in the result.
    void finish()
    {
        m_result.temporaries = static_cast<int>(m_temporaries.size());
        m_result.attributes = static_cast<int>(m_inputs.size());
    }

private:
    void emitCall(TIntermOperator* node, TOperator op)
    {
        const TType& type = node->getType();
        // One cycle per component plus one: sin of a float costs 2, of a vec3 4. The result type
        // decides, not the arguments.
        if (isSpecialFunction(op))
            emit(node, op, "sfu", componentCount(type) + 1);
        else if (op == EOpNormalize || op == EOpLength || op == EOpDistance || op == EOpReflect ||
                 op == EOpRefract || op == EOpFaceForward)
            emit(node, op, "alu", 3);
        else if (op == EOpCross)
            emit(node, op, "alu", 2);
        else
            emit(node, op, "alu", simdCycles(type));
    }

    // The one place where instructions and cycle totals are recorded, which keeps them consistent.
    // A given name overrides the mnemonic, as needed for nodes passed with EOpNull.
    void emit(TIntermNode* node, TOperator op, const char* unit, int cycles, const char* name = nullptr)
    {
        SEsslcInstruction instruction;
        instruction.line = node->getLoc().line;
        instruction.cycles = cycles;
        instruction.unit = unit;
        const char* known = name ? name : operationName(op);
        instruction.operation = known ? known : "op" + std::to_string(static_cast<int>(op));
        // Loops and jumps are not typed nodes, so their type text stays empty.
        if (TIntermTyped* typed = node->getAsTyped())
            instruction.type = typeText(typed->getType());
        m_result.instructions.push_back(instruction);

        // Nodes without a source line are left out of the map but still count below, so the map's
        // sum can be less than worstCycles.
        if (instruction.line > 0)
            m_result.lineCycles[instruction.line] += cycles;
        m_result.worstCycles += cycles;
        // Half weight applies once, however deep the nesting: 4 cycles inside two nested branches
        // add 2 to the average, not 1.
        m_result.averageCycles += m_branchDepth > 0 ? cycles * 0.5 : cycles;
        // Special functions and moves count as ALU instructions too; "tex" and "flow" do not.
        if (instruction.unit == "alu" || instruction.unit == "sfu" || instruction.unit == "mov")
            ++m_result.aluInstructions;
    }

    static bool isInput(TIntermNode* node)
    {
        // Looks through one swizzle, so both uv and uv.xy qualify, while any arithmetic on the
        // coordinate does not.
        if (TIntermBinary* swizzle = node->getAsBinaryNode())
        {
            if (swizzle->getOp() == EOpVectorSwizzle)
                node = swizzle->getLeft();
        }
        TIntermSymbol* symbol = node->getAsSymbolNode();
        return symbol && symbol->getQualifier().storage == EvqVaryingIn;
    }

    static bool sampledFromInput(TIntermAggregate* node)
    {
        const TIntermSequence& arguments = node->getSequence();
        // Argument 0 is the sampler and argument 1 the coordinate. The size test guards the index.
        return arguments.size() >= 2 && isInput(arguments[1]);
    }

    SEsslcAnalysis& m_result;
    std::set<long long> m_temporaries;
    std::set<long long> m_inputs;
    int m_branchDepth = 0;
};

std::string tidyLog(const char* log)
{
    // The front end ends lines with a blank; keep the lines themselves.
    std::istringstream in(log ? log : "");
    std::string out;
    std::string line;
    while (std::getline(in, line))
    {
        // Also strips carriage returns. Lines left empty are dropped, and each kept line ends in
        // exactly one newline.
        while (!line.empty() && (line.back() == ' ' || line.back() == '\r'))
            line.pop_back();
        if (!line.empty())
            out += line + '\n';
    }
    return out;
}

} // namespace

SEsslcAnalysis analyseShader(const std::string& source, int stage)
{
    SEsslcAnalysis result;
    InitializeProcess();
    {
        // The inner scope destroys the shader, and the tree it owns, before FinalizeProcess. The
        // result keeps only copied strings and numbers, so it outlives both.
        TShader shader(static_cast<EShLanguage>(stage));
        const char* text = source.data();
        const int length = static_cast<int>(source.size());
        shader.setStringsWithLengths(&text, &length, 1);
        // Version 100 and the ES profile are defaults, not forced, so a #version line in the
        // source wins.
        result.compiled = shader.parse(GetDefaultResources(), 100, EEsProfile, false, false, EShMsgDefault);
        // Taken whether or not parsing succeeded. After a failure it holds the diagnostics while
        // every cost figure stays zero.
        result.infoLog = tidyLog(shader.getInfoLog());
        TIntermediate* intermediate = shader.getIntermediate();
        if (result.compiled && intermediate && intermediate->getTreeRoot())
        {
            CCostTraverser traverser(result);
            intermediate->getTreeRoot()->traverse(&traverser);
            traverser.finish();
        }
    }
    FinalizeProcess();
    return result;
}
