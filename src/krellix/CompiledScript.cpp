#include "krellix/CompiledScript.h"

#include "krellix/ScriptEngineHost.h"
#include "krellix/ScriptSource.h"
#include "robothost/HostProcess.h"

#include <angelscript.h>
#include <angelscript/scriptbuilder.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <poll.h>
#include <pthread.h>
#include <stdexcept>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

namespace krellix {

namespace {

// The compiler recurses once per nesting level of a script, several
// kilobytes each: it runs on a thread of its own with room for far more than
// the nesting the source check lets through.
constexpr std::size_t COMPILER_STACK_BYTES = 256u * 1024 * 1024;

std::atomic<int> nextModuleNumber{0};

// The engine builds one module at a time; the cache is kept under the same lock.
std::mutex& buildMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::map<std::string, std::weak_ptr<CompiledScript>>& cache()
{
    static std::map<std::string, std::weak_ptr<CompiledScript>> scripts;
    return scripts;
}

struct IncludeRequests {
    const ScriptSource* source;
    std::string refusal;
};

int serveInclude(const char* include, const char* from, ::AngelScript::CScriptBuilder* builder, void* data)
{
    auto* requests = static_cast<IncludeRequests*>(data);
    std::string refusal;
    const ScriptSource::Section* section = requests->source->findInclude(from, include, refusal);
    if (!section) {
        if (requests->refusal.empty())
            requests->refusal = refusal;
        return -1;
    }
    return builder->AddSectionFromMemory(section->name.c_str(), section->text.data(),
                                         static_cast<unsigned>(section->text.size())) < 0
               ? -1
               : 0;
}

enum class BuildStep { Done, Start, Load, Build };

BuildStep build(::AngelScript::asIScriptEngine* engine, const ScriptSource& source, const std::string& moduleName,
                std::string& refusal, ::AngelScript::asIScriptModule*& module)
{
    ::AngelScript::CScriptBuilder builder;
    IncludeRequests requests{&source, {}};
    builder.SetIncludeCallback(serveInclude, &requests);
    if (builder.StartNewModule(engine, moduleName.c_str()) < 0)
        return BuildStep::Start;
    module = builder.GetModule();
    const ScriptSource::Section& main = source.getMain();
    const int added =
        builder.AddSectionFromMemory(main.name.c_str(), main.text.data(), static_cast<unsigned>(main.text.size()));
    refusal = requests.refusal;
    if (added < 0)
        return BuildStep::Load;
    if (builder.BuildModule() < 0)
        return BuildStep::Build;
    return BuildStep::Done;
}

void ignoreMessage(const ::AngelScript::asSMessageInfo*, void*) {}

struct Trial {
    pid_t child = -1;
    int result = -1; // read end of the pipe the child reports on
    std::string failure;
};

// Some scripts take the compiler minutes or overflow any stack (nested
// conditional expressions, thousands of nested statements). It cannot be
// interrupted, so the script is first compiled in a fresh process (the robot
// host's trial mode, CompiledScript::compileTrial): only a script whose
// trial compile ended within the time limit is compiled here, where the same
// work then takes the same time. A fresh process and not a fork of this one:
// a fork can inherit a lock that another thread held at that moment (the
// script engine's, the allocator's) and wait on it for ever.
void startTrial(const ScriptSource& source, Trial& trial)
{
    const auto cannotCheck = [&](const std::string& why) { trial.failure = "cannot check it: " + why; };
    std::string host;
    try {
        host = robothost::findHostExecutable();
    } catch (const std::runtime_error& error) {
        cannotCheck(error.what());
        return;
    }
    const std::string bytes = source.serialize();
    const int input = ::memfd_create("krellix-script-trial", MFD_CLOEXEC);
    if (input < 0) {
        cannotCheck(std::strerror(errno));
        return;
    }
    for (std::size_t written = 0; written < bytes.size();) {
        const ssize_t done = ::write(input, bytes.data() + written, bytes.size() - written);
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0) {
            cannotCheck(std::strerror(errno));
            ::close(input);
            return;
        }
        written += static_cast<std::size_t>(done);
    }
    ::lseek(input, 0, SEEK_SET);
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        cannotCheck(std::strerror(errno));
        ::close(input);
        return;
    }
    try {
        trial.child = robothost::spawnHost(host, "--trial-compile",
                                           {{input, STDIN_FILENO}, {fds[1], STDOUT_FILENO}, {-1, STDERR_FILENO}});
    } catch (const std::runtime_error& error) {
        trial.child = -1;
        cannotCheck(error.what());
    }
    ::close(input);
    ::close(fds[1]);
    if (trial.child < 0) {
        ::close(fds[0]);
        return;
    }
    trial.result = fds[0];
}

// Waits for the trial within the time limit; empty when it ended in time.
std::string finishTrial(Trial& trial, long long limitMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    bool finished = false;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        pollfd waiting{trial.result, POLLIN, 0};
        const int ready = ::poll(&waiting, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready > 0) {
            char done = 0;
            finished = ::read(trial.result, &done, 1) == 1;
        }
        break;
    }
    ::close(trial.result);
    if (!finished)
        ::kill(trial.child, SIGKILL);
    int status = 0;
    while (::waitpid(trial.child, &status, 0) < 0 && errno == EINTR) {
    }
    if (finished)
        return {};
    if (WIFSIGNALED(status) && WTERMSIG(status) != SIGKILL)
        return "the script compiler failed on it (signal " + std::to_string(WTERMSIG(status)) + ")";
    if (WIFEXITED(status))
        return "the trial compile failed (exit status " + std::to_string(WEXITSTATUS(status)) + ")";
    return "compiling it took longer than " + std::to_string(limitMs) + " ms";
}

struct CompileJob {
    ::AngelScript::asIScriptEngine* engine;
    const ScriptSource* source;
    std::string moduleName;
    std::string refusal;
    BuildStep step = BuildStep::Done;
    ::AngelScript::asIScriptModule* module = nullptr;
};

void* runCompileJob(void* data)
{
    auto* job = static_cast<CompileJob*>(data);
    job->step = build(job->engine, *job->source, job->moduleName, job->refusal, job->module);
    return nullptr;
}

void runOnLargeStack(CompileJob& job)
{
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, COMPILER_STACK_BYTES);
    pthread_t thread;
    const int created = pthread_create(&thread, &attributes, runCompileJob, &job);
    pthread_attr_destroy(&attributes);
    if (created != 0)
        throw std::runtime_error("Failed to load script " + job.source->getPath() + ": cannot start the compiler");
    pthread_join(thread, nullptr);
}

std::shared_ptr<CompiledScript> findCompiled(const std::string& key)
{
    const auto cached = cache().find(key);
    return cached == cache().end() ? nullptr : cached->second.lock();
}

} // namespace

std::shared_ptr<CompiledScript> CompiledScript::obtain(const std::string& path)
{
    ::AngelScript::asIScriptEngine* engine = ScriptEngineHost::instance().getEngine();
    // Files are read and the trial compile runs before the lock is taken:
    // a slow or hostile script delays only its own load.
    const ScriptSource source = ScriptSource::read(engine, path);
    {
        std::lock_guard<std::mutex> guard(buildMutex());
        if (std::shared_ptr<CompiledScript> shared = findCompiled(source.getKey()))
            return shared;
    }
    Trial trial;
    startTrial(source, trial);
    if (trial.failure.empty())
        trial.failure = finishTrial(trial, ScriptEngineHost::getCompileTimeLimitMs());
    if (!trial.failure.empty())
        throw std::runtime_error("Failed to load script " + path + ": " + trial.failure);

    std::lock_guard<std::mutex> guard(buildMutex());
    if (std::shared_ptr<CompiledScript> shared = findCompiled(source.getKey()))
        return shared;
    CompileJob job{engine, &source, "module_" + std::to_string(nextModuleNumber++), {}, BuildStep::Done, nullptr};
    runOnLargeStack(job);
    const auto fail = [&](const std::string& text) {
        if (job.module)
            job.module->Discard();
        throw std::runtime_error(text);
    };
    switch (job.step) {
    case BuildStep::Start:
        fail("Failed to start new module for " + path);
        break;
    case BuildStep::Load:
        fail("Failed to load script " + path + (job.refusal.empty() ? "" : ": " + job.refusal));
        break;
    case BuildStep::Build:
        fail("Failed to build module for " + path);
        break;
    case BuildStep::Done:
        break;
    }
    if (!job.module)
        fail("Failed to load module for " + path);
    ::AngelScript::asIScriptFunction* entry = job.module->GetFunctionByDecl("void execute(RobotController &inout)");
    if (!entry)
        fail("Failed to find function 'void execute(RobotController&)' in " + path);

    std::shared_ptr<CompiledScript> compiled(new CompiledScript());
    compiled->key = source.getKey();
    compiled->module = job.module;
    compiled->entry = entry;
    cache()[compiled->key] = compiled;
    return compiled;
}

void CompiledScript::compileTrial(const std::string& serializedSource)
{
    const ScriptSource source = ScriptSource::deserialize(serializedSource);
    ::AngelScript::asIScriptEngine* engine = ::AngelScript::asCreateScriptEngine(ANGELSCRIPT_VERSION);
    if (!engine)
        return;
    engine->SetMessageCallback(asFUNCTION(ignoreMessage), nullptr, ::AngelScript::asCALL_CDECL);
    ScriptEngineHost::configure(engine);
    CompileJob job{engine, &source, "trial", {}, BuildStep::Done, nullptr};
    runOnLargeStack(job);
}

std::size_t CompiledScript::countInUse()
{
    std::lock_guard<std::mutex> guard(buildMutex());
    std::size_t count = 0;
    for (const auto& entry : cache())
        count += entry.second.expired() ? 0 : 1;
    return count;
}

CompiledScript::~CompiledScript()
{
    std::lock_guard<std::mutex> guard(buildMutex());
    const auto found = cache().find(key);
    if (found != cache().end() && found->second.expired())
        cache().erase(found);
    module->Discard();
}

std::string CompiledScript::getModuleName() const
{
    return module->GetName();
}

} // namespace krellix
