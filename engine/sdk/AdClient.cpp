#include "engine/sdk/AdClient.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "engine/core/AllocationCounter.h"
#include "engine/core/Log.h"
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
    AdLogEntry::Kind kind = AdLogEntry::LOADED;
    AdFormat format = AdFormat::Interstitial;
    AdUnitText unit;
    AdInfo info;
    AdError error;
    AdReward reward;
    SdkConfiguration config;
    std::unique_ptr<AdCreative> creative;
    uint64_t request = 0;  // the load this answers (worker results)
    long long due = 0;     // the first frame whose BeginFrame may raise it
};

// One ad unit of one format: what is loading and what is ready.
struct AdClient::Slot {
    AdFormat format = AdFormat::Interstitial;
    AdUnitText unit;
    bool loading = false;
    uint64_t request = 0;
    long long due = 0;
    std::unique_ptr<AdCreative> ready;
};

// The loading worker: one thread running the provider's calls and posted tasks in order.
class AdClient::Worker : public AdWorker {
public:
    static constexpr size_t QUEUE_CAPACITY = 64;

    struct Job {
        enum Kind { INITIALISE, LOAD, TASK };
        Kind kind = LOAD;
        AdLoadRequest request;
        bool injectFailure = false;
        AdProviderSetup setup;
        std::function<void()> task;
    };

    explicit Worker(AdProvider& provider) : _provider(provider) {
        _jobs.reserve(QUEUE_CAPACITY);
        _results.reserve(QUEUE_CAPACITY);
        _thread = std::thread([this] { Run(); });
    }
    ~Worker() override {
        {
            std::lock_guard lock(_mutex);
            _stop = true;
        }
        _wake.notify_all();
        _thread.join();
    }

    void Enqueue(Job&& job) {
        {
            std::lock_guard lock(_mutex);
            _jobs.push_back(std::move(job));
        }
        _wake.notify_all();
    }
    void Post(std::function<void()> task) override {
        Job job;
        job.kind = Job::TASK;
        job.task = std::move(task);
        Enqueue(std::move(job));
    }

    // Moves finished results to `out`. With `untilRequest` set, first waits (at most `seconds`)
    // until the result of that load has arrived; with `untilInitialised`, until initialisation has.
    void Take(std::vector<Pending>& out, uint64_t untilRequest, bool untilInitialised, double seconds) {
        std::unique_lock lock(_mutex);
        if (untilRequest || untilInitialised)
            _done.wait_for(lock, std::chrono::duration<double>(seconds),
                           [&] { return _answered >= untilRequest && (!untilInitialised || _initialiseAnswered); });
        for (Pending& p : _results) out.push_back(std::move(p));
        _results.clear();
    }

    bool WaitUntilIdle(double seconds) {
        std::unique_lock lock(_mutex);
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
                batch.swap(_jobs);
                _busy = true;
            }
            for (Job& job : batch) RunJob(job);
            batch.clear();
            {
                std::lock_guard lock(_mutex);
                _busy = false;
            }
            _done.notify_all();
        }
    }

    void RunJob(Job& job) {
        if (job.kind == Job::TASK) {
            if (job.task) job.task();
            return;
        }
        Pending result;
        if (job.kind == Job::INITIALISE) {
            result.kind = AdLogEntry::INITIALISED;
            result.config.providerName.Set(_provider.Name());
            result.config.personalised = job.setup.personalised;
            AdError error;
            if (!_provider.Initialise(job.setup, *this, error)) {
                Log().warn("ads: the {} provider did not start: {}", _provider.Name(), error.message.View());
                _initError = error;
                _initFailed = true;
            }
        } else {
            result.request = job.request.requestNumber;
            result.format = job.request.format;
            result.unit = job.request.adUnitId;
            auto creative = std::make_unique<AdCreative>();
            bool ok = false;
            if (job.injectFailure) {
                result.error.code = AdError::INJECTED;
                result.error.message.Set("load failure asked for by the fault settings");
            } else if (_initFailed) {
                result.error = _initError;
            } else {
                try {
                    ok = _provider.Load(job.request, *creative, result.error);
                } catch (const std::exception& e) {
                    result.error.code = AdError::BAD_CREATIVE;
                    result.error.message.Set(e.what());
                }
                if (ok && creative->frames.empty() && !creative->video) {
                    ok = false;
                    result.error.code = AdError::BAD_CREATIVE;
                    result.error.message.Set("the creative has no picture");
                }
            }
            if (ok) {
                result.kind = AdLogEntry::LOADED;
                result.info.adUnitId = job.request.adUnitId;
                result.info.format = job.request.format;
                result.info.networkName.Set(_provider.Name());
                result.info.creativeId.Set(creative->id);
                result.info.revenue = creative->revenue;
                result.info.currency.Set(creative->currency);
                result.creative = std::move(creative);
            } else {
                result.kind = AdLogEntry::LOAD_FAILED;
                if (result.error.code == AdError::NONE) result.error.code = AdError::NO_FILL;
            }
        }
        std::lock_guard lock(_mutex);
        _results.push_back(std::move(result));
        if (job.kind == Job::LOAD) _answered = std::max(_answered, job.request.requestNumber);
        if (job.kind == Job::INITIALISE) _initialiseAnswered = true;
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
};

AdClient& AdClient::Install(Scene& scene, AdSettings settings) {
    std::unique_ptr<AdProvider> provider = MakeAdProvider(settings.provider);
    if (!provider) throw std::runtime_error("no ad provider is called '" + settings.provider + "'");
    return Install(scene, std::move(settings), std::move(provider));
}

AdClient& AdClient::Install(Scene& scene, AdSettings settings, std::unique_ptr<AdProvider> provider) {
    return scene.AddSystem<AdClient>(scene, std::move(settings), std::move(provider));
}

AdClient* AdClient::Of(const Scene& scene) { return scene.GetSystem<AdClient>(); }

AdClient::AdClient(Scene& scene, AdSettings settings, std::unique_ptr<AdProvider> provider)
    : _scene(scene), _settings(std::move(settings)), _provider(std::move(provider)), _faults(_settings.faultSeed) {
    _slots.reserve(8);
    _pending.reserve(Worker::QUEUE_CAPACITY);
    _delivering.reserve(Worker::QUEUE_CAPACITY);
    _worker = std::make_unique<Worker>(*_provider);
}

AdClient::~AdClient() {
    // The worker goes first: it may be inside the provider.
    _worker.reset();
    if (_showing) _scene.GetTime().scale = _resumeScale;
}

void AdClient::SetSdkKey(std::string_view key) {
    if (_initialiseAsked) {
        Log().warn("ads: the SDK key was set after initialisation; it is ignored");
        return;
    }
    if (!IsWellFormedSdkKey(key))
        Log().warn("ads: the SDK key {} is not 86 letters, digits, '-' or '_'", MaskSdkKey(key));
    _sdkKey.assign(key);
}

void AdClient::Initialise() {
    if (_initialiseAsked) return;
    _initialiseAsked = true;
    _initialiseDue = _settings.fixedLoadFrames > 0 ? _frame + _settings.fixedLoadFrames : 0;
    if (_sdkKey.empty()) Log().warn("ads: initialising without an SDK key");
    Log().info("ads: starting the {} provider with key {}", _provider->Name(), MaskSdkKey(_sdkKey));
    Worker::Job job;
    job.kind = Worker::Job::INITIALISE;
    job.setup.sdkKey = _sdkKey;
    job.setup.assetsFolder = _settings.assetsFolder;
    job.setup.personalised = _settings.personalised;
    _worker->Enqueue(std::move(job));
}

AdClient::Slot* AdClient::FindSlot(AdFormat format, std::string_view adUnitId) {
    for (Slot& s : _slots)
        if (s.format == format && s.unit == adUnitId) return &s;
    return nullptr;
}

const AdClient::Slot* AdClient::FindSlot(AdFormat format, std::string_view adUnitId) const {
    return const_cast<AdClient*>(this)->FindSlot(format, adUnitId);
}

void AdClient::Post(Pending&& event) {
    event.due = _frame + 1;
    _pending.push_back(std::move(event));
}

void AdClient::PostError(int kind, AdFormat format, std::string_view unit, int code, std::string_view message) {
    Pending p;
    p.kind = static_cast<AdLogEntry::Kind>(kind);
    p.format = format;
    p.unit.Set(unit);
    p.info.adUnitId.Set(unit);
    p.info.format = format;
    p.info.networkName.Set(_provider->Name());
    p.error.code = code;
    p.error.message.Set(message);
    Post(std::move(p));
}

void AdClient::Record(AdLogEntry::Kind kind, AdFormat format, std::string_view unit) {
    if (!_logger) return;
    AdLogEntry e;
    e.kind = kind;
    e.format = format;
    e.adUnitId.Set(unit);
    e.gameTime = _scene.GetTime().time;
    e.frame = _scene.GetTime().frameCount;
    _logger(e);
}

void AdClient::Load(AdFormat format, std::string_view adUnitId) {
    Record(AdLogEntry::LOAD_REQUESTED, format, adUnitId);
    if (!_initialised) {
        PostError(AdLogEntry::LOAD_FAILED, format, adUnitId, AdError::NOT_INITIALISED, "the client is not initialised");
        return;
    }
    Slot* slot = FindSlot(format, adUnitId);
    if (!slot) {
        _slots.emplace_back();
        slot = &_slots.back();
        slot->format = format;
        slot->unit.Set(adUnitId);
    }
    // One load at a time per unit: its answer serves this request too.
    if (slot->loading) return;
    if (slot->ready) {
        Pending p;
        p.kind = AdLogEntry::LOADED;
        p.format = format;
        p.unit.Set(adUnitId);
        p.info.adUnitId.Set(adUnitId);
        p.info.format = format;
        p.info.networkName.Set(_provider->Name());
        p.info.creativeId.Set(slot->ready->id);
        p.info.revenue = slot->ready->revenue;
        p.info.currency.Set(slot->ready->currency);
        Post(std::move(p));
        return;
    }
    slot->loading = true;
    slot->request = ++_requests;
    slot->due = _settings.fixedLoadFrames > 0 ? _frame + _settings.fixedLoadFrames : 0;
    Worker::Job job;
    job.kind = Worker::Job::LOAD;
    job.request.format = format;
    job.request.adUnitId.Set(adUnitId);
    job.request.personalised = _settings.personalised;
    job.request.requestNumber = slot->request;
    if (_settings.loadFailRate > 0)
        job.injectFailure = std::uniform_real_distribution<float>(0, 1)(_faults) < _settings.loadFailRate;
    _worker->Enqueue(std::move(job));
}

bool AdClient::IsReady(AdFormat format, std::string_view adUnitId) const {
    const Slot* slot = FindSlot(format, adUnitId);
    return slot && slot->ready;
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
    if (!slot || !slot->ready) {
        PostError(AdLogEntry::DISPLAY_FAILED, format, adUnitId, AdError::NOT_READY, "no ad is loaded for this unit");
        return;
    }
    std::unique_ptr<AdCreative> creative = std::move(slot->ready);
    if (_settings.showFails) {
        PostError(AdLogEntry::DISPLAY_FAILED, format, adUnitId, AdError::INJECTED,
                  "display failure asked for by the fault settings");
        return;
    }
    _showing = std::make_unique<AdShowing>();
    AdShowing& s = *_showing;
    s.format = format;
    s.info.adUnitId.Set(adUnitId);
    s.info.format = format;
    s.info.networkName.Set(_provider->Name());
    s.info.creativeId.Set(creative->id);
    s.info.revenue = creative->revenue;
    s.info.currency.Set(creative->currency);
    s.closeAfter = creative->closeAfterSeconds >= 0 ? creative->closeAfterSeconds : _settings.interstitialCloseSeconds;
    s.rewardAfter = creative->rewardAfterSeconds >= 0 ? creative->rewardAfterSeconds : _settings.rewardedSeconds;
    s.creative = std::move(creative);
    if (s.creative->video) {
        s.videoTexture = std::make_shared<Texture2D>(s.creative->video->Width(), s.creative->video->Height());
        s.creative->video->Begin();
    }

    Time& time = _scene.GetTime();
    _resumeScale = time.scale;
    time.scale = 0;
    if (!_overlay) _overlay = std::make_unique<AdOverlay>(_scene);
    _overlay->Open(s);

    for (AdLogEntry::Kind kind : {AdLogEntry::DISPLAYED, AdLogEntry::REVENUE_PAID}) {
        Pending p;
        p.kind = kind;
        p.format = format;
        p.unit.Set(adUnitId);
        p.info = s.info;
        Post(std::move(p));
    }
    _provider->OnShowProgress(*s.creative, format, AdShowStep::Displayed);
}

void AdClient::PressClose() {
    if (!_showing) return;
    AdShowing& s = *_showing;
    if (s.format == AdFormat::Interstitial) {
        if (s.CloseButtonShown()) CloseShowing();
        return;
    }
    if (s.rewardGranted)
        CloseShowing();
    else
        s.askingToClose = true;
}

void AdClient::AnswerCloseQuestion(bool close) {
    if (!_showing || !_showing->askingToClose) return;
    _showing->askingToClose = false;
    if (close) CloseShowing();
}

AdClient::Pending AdClient::ShowEvent(AdLogEntry::Kind kind, const AdShowing& showing) {
    Pending p;
    p.kind = kind;
    p.format = showing.format;
    p.unit = showing.info.adUnitId;
    p.info = showing.info;
    return p;
}

void AdClient::PressCreative() {
    if (!_showing || _showing->askingToClose) return;
    Post(ShowEvent(AdLogEntry::CLICKED, *_showing));
    _provider->OnShowProgress(*_showing->creative, _showing->format, AdShowStep::Clicked);
}

void AdClient::CloseShowing() {
    std::unique_ptr<AdShowing> s = std::move(_showing);
    _scene.GetTime().scale = _resumeScale;
    if (_overlay) _overlay->Close();
    if (s->creative->video) s->creative->video->End();
    Post(ShowEvent(AdLogEntry::HIDDEN, *s));
    _provider->OnShowProgress(*s->creative, s->format, AdShowStep::Closed);
}

void AdClient::TakeWorkerResults(bool waitForDue) {
    uint64_t waitFor = 0;
    if (waitForDue)
        for (const Slot& s : _slots)
            if (s.loading && s.due > 0 && s.due <= _frame) waitFor = std::max(waitFor, s.request);
    const size_t before = _pending.size();
    // A provider is expected to answer well within this; past it the load reports when it is done.
    const bool waitForInitialised =
        waitForDue && _initialiseAsked && !_initialised && _initialiseDue > 0 && _initialiseDue <= _frame;
    _worker->Take(_pending, waitFor, waitForInitialised, 30.0);
    for (size_t i = before; i < _pending.size(); ++i) {
        Pending& p = _pending[i];
        p.due = p.kind == AdLogEntry::INITIALISED && _initialiseDue > 0 ? _initialiseDue : _frame;
        if (p.kind == AdLogEntry::LOADED || p.kind == AdLogEntry::LOAD_FAILED)
            if (const Slot* s = FindSlot(p.format, p.unit.View()); s && s->request == p.request && s->due > 0)
                p.due = s->due;
    }
}

void AdClient::BeginFrame() {
    ++_frame;
    TakeWorkerResults(_settings.fixedLoadFrames > 0);
    // Due events move out first, so handlers that cause new ones find them waiting for next frame.
    size_t kept = 0;
    for (size_t i = 0; i < _pending.size(); ++i) {
        if (_pending[i].due <= _frame)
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
    s.elapsed += _scene.GetTime().unscaledFrameTime;
    if (s.format == AdFormat::Rewarded && !s.rewardGranted && s.elapsed >= s.rewardAfter) {
        s.rewardGranted = true;
        s.askingToClose = false;
        Pending p = ShowEvent(AdLogEntry::REWARD_RECEIVED, s);
        p.reward = s.creative->reward;
        Post(std::move(p));
        _provider->OnShowProgress(*s.creative, s.format, AdShowStep::RewardGranted);
    }
    if (s.videoTexture) s.creative->video->Present(s.elapsed, *s.videoTexture);
    _provider->OnShowTime(*s.creative, s.format, s.elapsed);
    if (_overlay) _overlay->Update(s);
}

void AdClient::Deliver(Pending& p) {
    if (p.kind == AdLogEntry::INITIALISED) {
        _initialised = true;
        Record(p.kind, p.format, {});
        Initialised.Raise(p.config);
        return;
    }
    const std::string_view unit = p.unit.View();
    if (p.kind == AdLogEntry::LOADED || p.kind == AdLogEntry::LOAD_FAILED) {
        if (Slot* s = FindSlot(p.format, unit); s && p.request && s->request == p.request) {
            s->loading = false;
            if (p.creative) s->ready = std::move(p.creative);
        }
    }
    Record(p.kind, p.format, unit);
    const AdFormatEvents& events = EventsOf(p.format);
    switch (p.kind) {
        case AdLogEntry::LOADED: events.Loaded.Raise(unit, p.info); break;
        case AdLogEntry::LOAD_FAILED: events.LoadFailed.Raise(unit, p.error); break;
        case AdLogEntry::DISPLAYED: events.Displayed.Raise(unit, p.info); break;
        case AdLogEntry::DISPLAY_FAILED: events.DisplayFailed.Raise(unit, p.error, p.info); break;
        case AdLogEntry::CLICKED: events.Clicked.Raise(unit, p.info); break;
        case AdLogEntry::HIDDEN: events.Hidden.Raise(unit, p.info); break;
        case AdLogEntry::REVENUE_PAID: events.RevenuePaid.Raise(unit, p.info); break;
        case AdLogEntry::REWARD_RECEIVED: events.RewardReceived.Raise(unit, p.reward, p.info); break;
        default: break;
    }
}

bool AdClient::WaitUntilIdle(double seconds) { return _worker->WaitUntilIdle(seconds); }

}  // namespace mf
