#include "engine/sdk/AdClient.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "engine/core/AllocationCounter.h"
#include "engine/core/Log.h"
#include "engine/core/Platform.h"
#include "engine/sdk/AdOverlay.h"

namespace mf {

const char* AdLogKindName(AdLogEntry::Kind kind) {
    switch (kind) {
        case AdLogEntry::LOAD_REQUESTED: return "load_requested";
        case AdLogEntry::LOADED: return "loaded";
        case AdLogEntry::LOAD_FAILED: return "load_failed";
        case AdLogEntry::DISPLAYED: return "displayed";
        case AdLogEntry::DISPLAY_FAILED: return "display_failed";
        case AdLogEntry::CLICKED: return "clicked";
        case AdLogEntry::HIDDEN: return "hidden";
        case AdLogEntry::REVENUE_PAID: return "revenue_paid";
        case AdLogEntry::REWARD_RECEIVED: return "reward_received";
        case AdLogEntry::INITIALISED: return "initialised";
        case AdLogEntry::SHOW_REQUESTED: return "show_requested";
    }
    return "?";
}

// An event on its way to the game, or a worker's result on its way to becoming one.
struct AdClient::Pending {
    AdLogEntry::Kind Type = AdLogEntry::LOADED;
    AdFormat Format = AdFormat::Interstitial;
    AdUnitText Unit;
    AdInfo Info;
    AdError Error;
    AdReward Reward;
    SdkConfiguration Config;
    // Filled by a successful load alone; the repeated LOADED event for an ad that is already
    // waiting carries none.
    std::unique_ptr<AdCreative> Creative;
    uint64_t Request = 0;  // the load this answers (worker results)
    long long Due = 0;     // the first frame whose BeginFrame may raise it
};

// One ad unit of one format: what is loading and what is ready.
struct AdClient::Slot {
    AdFormat Format = AdFormat::Interstitial;
    AdUnitText Unit;
    // Stays true until the answer is delivered, not just until the worker has finished.
    bool Loading = false;
    // Number of the latest load; an answer bearing another number leaves the slot alone.
    uint64_t Request = 0;
    // Frame on which the answer is to be raised when FixedLoadFrames is set, or 0 to raise it as
    // soon as it is taken.
    long long Due = 0;
    // Moved out by Show, so each load serves one showing.
    std::unique_ptr<AdCreative> Ready;
};

// The loading worker: one thread running the provider's calls and posted tasks in order. Without
// threads (the browser) the jobs run on the main thread as they are given, and a load the provider
// hands back as a task is polled at each Take, the jobs behind it waiting their turn; the results
// still wait for Take.
class AdClient::Worker : public AdWorker {
public:
    // Room reserved up front, not a limit: the vectors grow past it if more jobs queue up.
    static constexpr size_t QUEUE_CAPACITY = 64;

    struct Job {
        enum Kind { INITIALISE, LOAD, TASK };
        Kind Type = LOAD;
        AdLoadRequest Request;
        bool InjectFailure = false;
        AdProviderSetup Setup;
        std::function<void()> Task;
    };

    explicit Worker(AdProvider& provider) : _provider(provider) {
        _jobs.reserve(QUEUE_CAPACITY);
        _results.reserve(QUEUE_CAPACITY);
        if constexpr (PLATFORM_THREADS) _thread = std::thread([this] { Run(); });
    }
    ~Worker() override {
        {
            std::lock_guard lock(_mutex);
            _stop = true;
        }
        _wake.notify_all();
        if (_thread.joinable()) _thread.join();
    }

    void Enqueue(Job&& job) {
        {
            std::lock_guard lock(_mutex);
            _jobs.push_back(std::move(job));
        }
        if constexpr (!PLATFORM_THREADS) {
            Advance();
            return;
        }
        _wake.notify_all();
    }
    void Post(std::function<void()> task) override {
        Job job;
        job.Type = Job::TASK;
        job.Task = std::move(task);
        Enqueue(std::move(job));
    }

    // Moves finished results to `out`. With `untilRequest` set, first waits (at most `Seconds`)
    // until the result of that load has arrived; with `untilInitialised`, until initialisation has.
    // Without threads nothing is waited for: a polled load reports when it is done.
    void Take(std::vector<Pending>& out, uint64_t untilRequest, bool untilInitialised, double seconds) {
        if constexpr (!PLATFORM_THREADS) Advance();
        std::unique_lock lock(_mutex);
        if (PLATFORM_THREADS && (untilRequest || untilInitialised))
            _done.wait_for(lock, std::chrono::duration<double>(seconds),
                           [&] { return _answered >= untilRequest && (!untilInitialised || _initialiseAnswered); });
        for (Pending& p : _results) out.push_back(std::move(p));
        _results.clear();
    }

    bool WaitUntilIdle(double seconds) {
        std::unique_lock lock(_mutex);
        if constexpr (!PLATFORM_THREADS) return _jobs.empty() && !_polling;
        return _done.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return _jobs.empty() && !_busy; });
    }

private:
    void Run() {
        // Loading decodes pictures; that is the worker's business, not the frame's.
        ExcludeThisThreadFromAllocationCount();
        std::vector<Job> batch;
        batch.reserve(QUEUE_CAPACITY);
        for (;;) {
            {
                std::unique_lock lock(_mutex);
                _wake.wait(lock, [&] { return _stop || !_jobs.empty(); });
                if (_stop) return;
                // Swapping takes all jobs at once and hands the emptied batch's storage back to
                // _jobs, so neither vector has to allocate again. _busy is set under the same
                // lock, leaving no moment when the worker looks idle with a batch in hand.
                batch.swap(_jobs);
                _busy = true;
            }
            for (Job& job : batch) RunJob(job);
            batch.clear();
            {
                std::lock_guard lock(_mutex);
                _busy = false;
            }
            // Wakes WaitUntilIdle, which the notice sent after each result cannot satisfy because
            // _busy is still set then.
            _done.notify_all();
        }
    }

    // Without threads: runs the jobs in order on the calling (main) thread, as far as the polled load
    // at their head allows. A job that gives the worker more (a provider posting a task) queues it
    // behind the rest.
    void Advance() {
        if (_advancing) return;
        _advancing = true;
        while (true) {
            if (_polling) {
                AdLoadTask::State state = AdLoadTask::State::Failed;
                try {
                    state = _polling->Poll(*_polledCreative, _polledError);
                } catch (const std::exception& e) {
                    _polledError.ErrorCode = AdError::BAD_CREATIVE;
                    _polledError.Message.Set(e.what());
                }
                if (state == AdLoadTask::State::Running) break;
                _polling.reset();
                Publish(LoadResult(_polledJob, state == AdLoadTask::State::Loaded, std::move(_polledCreative),
                                   _polledError),
                        _polledJob);
                continue;
            }
            if (_jobs.empty()) break;
            Job job = std::move(_jobs.front());
            _jobs.erase(_jobs.begin());
            if (job.Type == Job::LOAD && !job.InjectFailure && !_initFailed) {
                _polling = _provider.StartLoad(job.Request);
                if (_polling) {
                    _polledJob = std::move(job);
                    _polledCreative = std::make_unique<AdCreative>();
                    _polledError = AdError{};
                    continue;
                }
            }
            RunJob(job);
        }
        _advancing = false;
    }

    void RunJob(Job& job) {
        if (job.Type == Job::TASK) {
            if (job.Task) job.Task();
            return;
        }
        if (job.Type == Job::INITIALISE) {
            Pending result;
            result.Type = AdLogEntry::INITIALISED;
            result.Config.ProviderName.Set(_provider.Name());
            result.Config.Personalised = job.Setup.Personalised;
            AdError error;
            if (!_provider.Initialise(job.Setup, *this, error)) {
                Log().warn("ads: the {} provider did not start: {}", _provider.Name(), error.Message.View());
                _initError = error;
                _initFailed = true;
            }
            Publish(std::move(result), job);
            return;
        }
        auto creative = std::make_unique<AdCreative>();
        AdError error;
        bool ok = false;
        if (job.InjectFailure) {
            error.ErrorCode = AdError::INJECTED;
            error.Message.Set("load failure asked for by the fault settings");
        } else if (_initFailed) {
            error = _initError;
        } else {
            try {
                ok = _provider.Load(job.Request, *creative, error);
            } catch (const std::exception& e) {
                error.ErrorCode = AdError::BAD_CREATIVE;
                error.Message.Set(e.what());
            }
        }
        Publish(LoadResult(job, ok, std::move(creative), error), job);
    }

    // What a finished load reports.
    Pending LoadResult(const Job& job, bool ok, std::unique_ptr<AdCreative> creative, const AdError& error) const {
        Pending result;
        result.Request = job.Request.RequestNumber;
        result.Format = job.Request.Format;
        result.Unit = job.Request.AdUnitId;
        result.Error = error;
        if (ok && creative->Frames.empty() && !creative->Video) {
            ok = false;
            result.Error.ErrorCode = AdError::BAD_CREATIVE;
            result.Error.Message.Set("the creative has no picture");
        }
        if (ok) {
            result.Type = AdLogEntry::LOADED;
            result.Info.AdUnitId = job.Request.AdUnitId;
            result.Info.Format = job.Request.Format;
            result.Info.NetworkName.Set(_provider.Name());
            result.Info.CreativeId.Set(creative->Id);
            result.Info.Revenue = creative->Revenue;
            result.Info.Currency.Set(creative->Currency);
            result.Creative = std::move(creative);
        } else {
            result.Type = AdLogEntry::LOAD_FAILED;
            if (result.Error.ErrorCode == AdError::NONE) result.Error.ErrorCode = AdError::NO_FILL;
        }
        return result;
    }

    void Publish(Pending&& result, const Job& job) {
        std::lock_guard lock(_mutex);
        _results.push_back(std::move(result));
        if (job.Type == Job::LOAD) _answered = std::max(_answered, job.Request.RequestNumber);
        if (job.Type == Job::INITIALISE) _initialiseAnswered = true;
        _done.notify_all();
    }

    AdProvider& _provider;
    std::thread _thread;
    std::mutex _mutex;
    std::condition_variable _wake;
    std::condition_variable _done;
    std::vector<Job> _jobs;
    std::vector<Pending> _results;
    uint64_t _answered = 0;  // loads are answered in request order
    bool _initialiseAnswered = false;
    bool _busy = false;
    bool _stop = false;
    // Worker-only.
    bool _initFailed = false;
    AdError _initError;
    // Without threads: the load at the head of the jobs, while the provider's task runs it.
    bool _advancing = false;
    Job _polledJob;
    std::unique_ptr<AdLoadTask> _polling;
    std::unique_ptr<AdCreative> _polledCreative;
    AdError _polledError;
};

AdClient& AdClient::Install(Scene& scene, AdSettings settings) {
    // Looked up before anything joins the scene, so an unknown name throws and leaves the scene as
    // it was.
    std::unique_ptr<AdProvider> provider = MakeAdProvider(settings.Provider);
    if (!provider) throw std::runtime_error("no ad provider is called '" + settings.Provider + "'");
    return Install(scene, std::move(settings), std::move(provider));
}

AdClient& AdClient::Install(Scene& scene, AdSettings settings, std::unique_ptr<AdProvider> provider) {
    return scene.Systems().Add<AdClient>(scene, std::move(settings), std::move(provider));
}

AdClient::AdClient(Scene& scene, AdSettings settings, std::unique_ptr<AdProvider> provider)
    : _scene(scene), _settings(std::move(settings)), _provider(std::move(provider)), _faults(_settings.FaultSeed) {
    // A ninth unit makes the vector reallocate, so a Slot pointer must not be kept across a call
    // that may add one.
    _slots.reserve(8);
    _pending.reserve(Worker::QUEUE_CAPACITY);
    _delivering.reserve(Worker::QUEUE_CAPACITY);
    // Started last, with the provider already in place; the provider must not be null.
    _worker = std::make_unique<Worker>(*_provider);
}

AdClient::~AdClient() {
    // The worker goes first: it may be inside the provider, which is told to stop what it waits for.
    _provider->Stop();
    _worker.reset();
    if (_showing) _scene.GetTime().Scale = _resumeScale;
}

void AdClient::SetSdkKey(std::string_view key) {
    if (_initialiseAsked) {
        Log().warn("ads: the SDK key was set after initialisation; it is ignored");
        return;
    }
    // A key of unexpected form only earns a warning, with the key masked, and is stored all the
    // same.
    if (!IsWellFormedSdkKey(key))
        Log().warn("ads: the SDK key {} is not 86 letters, digits, '-' or '_'", MaskSdkKey(key));
    _sdkKey.assign(key);
}

void AdClient::Initialise() {
    if (_initialiseAsked) return;
    _initialiseAsked = true;
    if (!_settings.HoldRequests) StartProvider();
}

void AdClient::AllowRequests() {
    if (!_settings.HoldRequests) return;
    _settings.HoldRequests = false;
    if (_initialiseAsked) StartProvider();
}

void AdClient::StartProvider() {
    _initialiseDue = _settings.FixedLoadFrames > 0 ? _frame + _settings.FixedLoadFrames : 0;
    if (_sdkKey.empty()) Log().warn("ads: initialising without an SDK key");
    Log().info("ads: starting the {} provider with key {}", _provider->Name(), MaskSdkKey(_sdkKey));
    Worker::Job job;
    job.Type = Worker::Job::INITIALISE;
    job.Setup.SdkKey = _sdkKey;
    job.Setup.AssetsFolder = _settings.AssetsFolder;
    job.Setup.Personalised = _settings.Personalised;
    _worker->Enqueue(std::move(job));
}

AdClient::Slot* AdClient::FindSlot(AdFormat format, std::string_view adUnitId) {
    // Slots are told apart by format and unit together, so one unit name may serve two formats.
    for (Slot& s : _slots)
        if (s.Format == format && s.Unit == adUnitId) return &s;
    return nullptr;
}

const AdClient::Slot* AdClient::FindSlot(AdFormat format, std::string_view adUnitId) const {
    return const_cast<AdClient*>(this)->FindSlot(format, adUnitId);
}

void AdClient::Post(Pending&& event) {
    // BeginFrame raises events with Due at or below its frame, so the next one delivers this, even
    // if it is posted by a handler running now.
    event.Due = _frame + 1;
    _pending.push_back(std::move(event));
}

void AdClient::PostError(int kind, AdFormat format, std::string_view unit, int code, std::string_view message) {
    Pending p;
    p.Type = static_cast<AdLogEntry::Kind>(kind);
    p.Format = format;
    p.Unit.Set(unit);
    // The info is filled in for failures too, because DisplayFailed passes it on beside the error.
    p.Info.AdUnitId.Set(unit);
    p.Info.Format = format;
    p.Info.NetworkName.Set(_provider->Name());
    p.Error.ErrorCode = code;
    p.Error.Message.Set(message);
    Post(std::move(p));
}

void AdClient::Record(AdLogEntry::Kind kind, AdFormat format, std::string_view unit) {
    if (!_logger) return;
    AdLogEntry e;
    e.Type = kind;
    e.Format = format;
    e.AdUnitId.Set(unit);
    e.GameTime = _scene.GetTime().GameTime;
    e.Frame = _scene.GetTime().FrameCount;
    _logger(e);
}

void AdClient::Load(AdFormat format, std::string_view adUnitId) {
    Record(AdLogEntry::LOAD_REQUESTED, format, adUnitId);
    // True only after the answer was delivered, so a load made between Initialise and that event
    // fails as well.
    if (!_initialised) {
        PostError(AdLogEntry::LOAD_FAILED, format, adUnitId, AdError::NOT_INITIALISED, "the client is not initialised");
        return;
    }
    Slot* slot = FindSlot(format, adUnitId);
    if (!slot) {
        _slots.emplace_back();
        slot = &_slots.back();
        slot->Format = format;
        slot->Unit.Set(adUnitId);
    }
    // One load at a time per unit: its answer serves this request too.
    if (slot->Loading) return;
    // An ad is already waiting, so the event is posted without troubling the worker. Its Request
    // stays 0, which keeps Deliver from touching the slot.
    if (slot->Ready) {
        Pending p;
        p.Type = AdLogEntry::LOADED;
        p.Format = format;
        p.Unit.Set(adUnitId);
        p.Info.AdUnitId.Set(adUnitId);
        p.Info.Format = format;
        p.Info.NetworkName.Set(_provider->Name());
        p.Info.CreativeId.Set(slot->Ready->Id);
        p.Info.Revenue = slot->Ready->Revenue;
        p.Info.Currency.Set(slot->Ready->Currency);
        Post(std::move(p));
        return;
    }
    slot->Loading = true;
    // Numbers start from 1 if the counter starts at 0, leaving 0 free to mean that an event
    // answers no load.
    slot->Request = ++_requests;
    slot->Due = _settings.FixedLoadFrames > 0 ? _frame + _settings.FixedLoadFrames : 0;
    Worker::Job job;
    job.Type = Worker::Job::LOAD;
    job.Request.Format = format;
    job.Request.AdUnitId.Set(adUnitId);
    job.Request.Personalised = _settings.Personalised;
    job.Request.RequestNumber = slot->Request;
    // At a rate of 0.25 a draw of 0.2 fails the load and 0.6 lets it through. The draw is made
    // here, in the order of the requests, so worker timing cannot change which loads fail.
    if (_settings.LoadFailRate > 0)
        job.InjectFailure = std::uniform_real_distribution<float>(0, 1)(_faults) < _settings.LoadFailRate;
    _worker->Enqueue(std::move(job));
}

bool AdClient::IsReady(AdFormat format, std::string_view adUnitId) const {
    const Slot* slot = FindSlot(format, adUnitId);
    return slot && slot->Ready;
}

void AdClient::Show(AdFormat format, std::string_view adUnitId) {
    Record(AdLogEntry::SHOW_REQUESTED, format, adUnitId);
    if (!_initialised) {
        PostError(AdLogEntry::DISPLAY_FAILED, format, adUnitId, AdError::NOT_INITIALISED,
                  "the client is not initialised");
        return;
    }
    if (_showing) {
        PostError(AdLogEntry::DISPLAY_FAILED, format, adUnitId, AdError::ALREADY_SHOWING, "another ad is on screen");
        return;
    }
    Slot* slot = FindSlot(format, adUnitId);
    if (!slot || !slot->Ready) {
        PostError(AdLogEntry::DISPLAY_FAILED, format, adUnitId, AdError::NOT_READY, "no ad is loaded for this unit");
        return;
    }
    std::unique_ptr<AdCreative> creative = std::move(slot->Ready);
    if (_settings.ShowFails) {
        PostError(AdLogEntry::DISPLAY_FAILED, format, adUnitId, AdError::INJECTED,
                  "display failure asked for by the fault settings");
        return;
    }
    _showing = std::make_unique<AdShowing>();
    AdShowing& s = *_showing;
    s.Format = format;
    s.Info.AdUnitId.Set(adUnitId);
    s.Info.Format = format;
    s.Info.NetworkName.Set(_provider->Name());
    s.Info.CreativeId.Set(creative->Id);
    s.Info.Revenue = creative->Revenue;
    s.Info.Currency.Set(creative->Currency);
    s.CloseAfter = creative->CloseAfterSeconds >= 0 ? creative->CloseAfterSeconds : _settings.InterstitialCloseSeconds;
    s.RewardAfter = creative->RewardAfterSeconds >= 0 ? creative->RewardAfterSeconds : _settings.RewardedSeconds;
    s.Creative = std::move(creative);
    if (s.Creative->Video) {
        s.VideoTexture = std::make_shared<ImageTexture>(s.Creative->Video->Width(), s.Creative->Video->Height());
        s.Creative->Video->Begin();
    }

    Time& time = _scene.GetTime();
    _resumeScale = time.Scale;
    time.Scale = 0;
    if (!_overlay) _overlay = std::make_unique<AdOverlay>(_scene);
    _overlay->Open(s);

    for (AdLogEntry::Kind kind : {AdLogEntry::DISPLAYED, AdLogEntry::REVENUE_PAID}) {
        Pending p;
        p.Type = kind;
        p.Format = format;
        p.Unit.Set(adUnitId);
        p.Info = s.Info;
        Post(std::move(p));
    }
    _provider->OnShowProgress(*s.Creative, format, AdShowStep::Displayed);
}

void AdClient::PressClose() {
    if (!_showing) return;
    AdShowing& s = *_showing;
    // An interstitial ignores the press until its button is shown. A rewarded ad closes at once
    // after the reward, and before it asks the player first.
    if (s.Format == AdFormat::Interstitial) {
        if (s.CloseButtonShown()) CloseShowing();
        return;
    }
    if (s.RewardGranted)
        CloseShowing();
    else
        s.AskingToClose = true;
}

void AdClient::AnswerCloseQuestion(bool close) {
    // A late answer does nothing: the reward may have been granted, and the question withdrawn, in
    // the meantime.
    if (!_showing || !_showing->AskingToClose) return;
    _showing->AskingToClose = false;
    if (close) CloseShowing();
}

AdClient::Pending AdClient::ShowEvent(AdLogEntry::Kind kind, const AdShowing& showing) {
    Pending p;
    p.Type = kind;
    p.Format = showing.Format;
    p.Unit = showing.Info.AdUnitId;
    p.Info = showing.Info;
    return p;
}

void AdClient::PressCreative() {
    // While the question is open, a press on the picture does not count as a click.
    if (!_showing || _showing->AskingToClose) return;
    Post(ShowEvent(AdLogEntry::CLICKED, *_showing));
    _provider->OnShowProgress(*_showing->Creative, _showing->Format, AdShowStep::Clicked);
}

void AdClient::CloseShowing() {
    // Clears _showing first, while the local pointer keeps the creative alive for the video, the
    // event and the provider call below.
    std::unique_ptr<AdShowing> s = std::move(_showing);
    _scene.GetTime().Scale = _resumeScale;
    if (_overlay) _overlay->Close();
    if (s->Creative->Video) s->Creative->Video->End();
    // Game time runs again from here, though the game hears HIDDEN only at the next BeginFrame. A
    // reward granted earlier was posted earlier and so arrives first.
    Post(ShowEvent(AdLogEntry::HIDDEN, *s));
    _provider->OnShowProgress(*s->Creative, s->Format, AdShowStep::Closed);
}

void AdClient::TakeWorkerResults(bool waitForDue) {
    uint64_t waitFor = 0;
    if (waitForDue)
        for (const Slot& s : _slots)
            if (s.Loading && s.Due > 0 && s.Due <= _frame) waitFor = std::max(waitFor, s.Request);
    // Entries below this index already have their due frame and must keep it.
    const size_t before = _pending.size();
    // A provider is expected to answer well within this; past it the load reports when it is done.
    const bool waitForInitialised =
        waitForDue && _initialiseAsked && !_initialised && _initialiseDue > 0 && _initialiseDue <= _frame;
    _worker->Take(_pending, waitFor, waitForInitialised, 30.0);
    for (size_t i = before; i < _pending.size(); ++i) {
        Pending& p = _pending[i];
        // A result without a fixed frame is due now. With FixedLoadFrames at 5, a load asked for
        // on frame 10 and finished by frame 12 waits in _pending until 15, so the worker's speed
        // does not decide the frame.
        p.Due = p.Type == AdLogEntry::INITIALISED && _initialiseDue > 0 ? _initialiseDue : _frame;
        if (p.Type == AdLogEntry::LOADED || p.Type == AdLogEntry::LOAD_FAILED)
            if (const Slot* s = FindSlot(p.Format, p.Unit.View()); s && s->Request == p.Request && s->Due > 0)
                p.Due = s->Due;
    }
}

void AdClient::BeginFrame() {
    ++_frame;
    // Before a provider has started (the player's privacy answer first), nothing of it runs.
    if (_initialiseAsked && !_settings.HoldRequests) _provider->OnFrame();
    TakeWorkerResults(_settings.FixedLoadFrames > 0);
    // Due events move out first, so handlers that cause new ones find them waiting for next frame.
    size_t kept = 0;
    for (size_t i = 0; i < _pending.size(); ++i) {
        if (_pending[i].Due <= _frame)
            _delivering.push_back(std::move(_pending[i]));
        else if (kept != i)
            _pending[kept++] = std::move(_pending[i]);
        else
            ++kept;
    }
    _pending.erase(_pending.begin() + static_cast<long>(kept), _pending.end());
    for (Pending& p : _delivering) Deliver(p);
    _delivering.clear();

    if (!_showing) return;
    AdShowing& s = *_showing;
    if (_overlay) _overlay->HandleInput(*this);
    if (!_showing) return;  // closed by the player
    // A video the browser plays keeps its own clock, and the showing follows it.
    const float frameTime = _scene.GetTime().UnscaledFrameTime;
    s.Elapsed = s.Creative->Video ? s.Creative->Video->Clock(s.Elapsed, frameTime) : s.Elapsed + frameTime;
    if (s.Format == AdFormat::Rewarded && !s.RewardGranted && s.Elapsed >= s.RewardAfter) {
        s.RewardGranted = true;
        s.AskingToClose = false;
        Pending p = ShowEvent(AdLogEntry::REWARD_RECEIVED, s);
        p.Reward = s.Creative->Reward;
        Post(std::move(p));
        _provider->OnShowProgress(*s.Creative, s.Format, AdShowStep::RewardGranted);
    }
    if (s.VideoTexture) s.Creative->Video->Present(s.Elapsed, *s.VideoTexture);
    _provider->OnShowTime(*s.Creative, s.Format, s.Elapsed);
    if (_overlay) _overlay->Update(s);
}

void AdClient::Deliver(Pending& p) {
    if (p.Type == AdLogEntry::INITIALISED) {
        // Set before the event is raised, so a handler can call Load straight away.
        _initialised = true;
        Record(p.Type, p.Format, {});
        Initialised.Raise(p.Config);
        return;
    }
    const std::string_view unit = p.Unit.View();
    if (p.Type == AdLogEntry::LOADED || p.Type == AdLogEntry::LOAD_FAILED) {
        // The slot is settled before any handler runs: a Loaded handler can call Show, and a
        // LoadFailed handler can ask again without being turned away as still loading.
        if (Slot* s = FindSlot(p.Format, unit); s && p.Request && s->Request == p.Request) {
            s->Loading = false;
            if (p.Creative) s->Ready = std::move(p.Creative);
        }
    }
    Record(p.Type, p.Format, unit);
    const AdFormatEvents& events = EventsOf(p.Format);
    switch (p.Type) {
        case AdLogEntry::LOADED: events.Loaded.Raise(unit, p.Info); break;
        case AdLogEntry::LOAD_FAILED: events.LoadFailed.Raise(unit, p.Error); break;
        case AdLogEntry::DISPLAYED: events.Displayed.Raise(unit, p.Info); break;
        case AdLogEntry::DISPLAY_FAILED: events.DisplayFailed.Raise(unit, p.Error, p.Info); break;
        case AdLogEntry::CLICKED: events.Clicked.Raise(unit, p.Info); break;
        case AdLogEntry::HIDDEN: events.Hidden.Raise(unit, p.Info); break;
        case AdLogEntry::REVENUE_PAID: events.RevenuePaid.Raise(unit, p.Info); break;
        case AdLogEntry::REWARD_RECEIVED: events.RewardReceived.Raise(unit, p.Reward, p.Info); break;
        default: break;
    }
}

// Idle means the worker has finished; its results still reach the game through a later BeginFrame.
// Returns false when the time runs out first.
bool AdClient::WaitUntilIdle(double seconds) { return _worker->WaitUntilIdle(seconds); }

}  // namespace mf
